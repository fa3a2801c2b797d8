#pragma once

namespace korvale {

// Plays the bundled completion sound and returns once it has finished. Returns
// at once, silently, where there is no audio output (or no sound support).
void PlayCompletionSound();

}  // namespace korvale
