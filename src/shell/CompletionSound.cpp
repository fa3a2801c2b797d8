#include "shell/CompletionSound.h"

#ifdef KORVALE_HAVE_SOUND
#include <QAudioDevice>
#include <QEventLoop>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#endif

#include "shell/ShellLog.h"

namespace korvale {

void PlayCompletionSound() {
#ifdef KORVALE_HAVE_SOUND
    if (QMediaDevices::audioOutputs().isEmpty()) {
        qCInfo(lcShell) << "No audio output; the completion sound is skipped.";
        return;
    }
    QSoundEffect effect;
    QEventLoop loop;
    bool started = false;
    QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (effect.isPlaying())
            started = true;
        else if (started)
            loop.quit();
    });
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect.status() == QSoundEffect::Error) loop.quit();
    });
    // The sound lasts about a second; never wait on a device that hangs.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    effect.setSource(QUrl(QStringLiteral("qrc:/sounds/ChordProgression.wav")));
    effect.play();
    loop.exec();
#endif
}

}  // namespace korvale
