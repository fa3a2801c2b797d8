#pragma once
#include <QObject>
#include <functional>

namespace korvale {

// Plays the bundled completion sound without waiting for it: the effect is a
// child of `parent` and `done` runs on the main thread once it has finished
// (at the latest after a few seconds, or at once where there is no audio
// output or no sound support). Nothing runs if `parent` goes first.
void PlayCompletionSound(QObject* parent, std::function<void()> done);

}  // namespace korvale
