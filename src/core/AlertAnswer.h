#pragma once

namespace korvale {

// A host answers an alert with the code of the chosen button: the first
// button's code, the next one for the second, and so on. The reporter turns
// the code back into the button's index.
inline constexpr int kFirstButtonAnswer = 1000;

constexpr int ButtonAnswer(int index) { return kFirstButtonAnswer + index; }
constexpr int ButtonIndex(int answer) { return answer - kFirstButtonAnswer; }

}  // namespace korvale
