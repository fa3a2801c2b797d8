#include "shell/CompletionSound.h"

#include <QTimer>
#include <memory>
#ifdef KORVALE_HAVE_SOUND
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#endif

#include "shell/ShellLog.h"

namespace korvale {

void PlayCompletionSound(QObject* parent, std::function<void()> done) {
#ifdef KORVALE_HAVE_SOUND
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        auto* effect = new QSoundEffect(parent);
        // Ends once: the sound stopped, failed, or took too long. Held by the
        // effect's connections only, so it goes with the effect.
        struct Ending {
            QSoundEffect* effect;
            std::function<void()> done;
            void operator()() {
                if (!done) return;
                auto then = std::move(done);
                done = nullptr;
                effect->deleteLater();
                then();
            }
        };
        auto finish = std::make_shared<Ending>(Ending{effect, std::move(done)});
        auto started = std::make_shared<bool>(false);
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect, started, finish] {
            if (effect->isPlaying())
                *started = true;
            else if (*started)
                (*finish)();
        });
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, finish] {
            if (effect->status() == QSoundEffect::Error) (*finish)();
        });
        // The sound lasts about a second; never wait on a device that hangs.
        QTimer::singleShot(5000, effect, [finish] { (*finish)(); });
        effect->setSource(QUrl(QStringLiteral("qrc:/sounds/ChordProgression.wav")));
        effect->play();
        return;
    }
    qCInfo(lcShell) << "No audio output; the completion sound is skipped.";
#endif
    // Still after the caller returns, as when the sound plays.
    QTimer::singleShot(0, parent, std::move(done));
}

}  // namespace korvale
