#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "shell/ProgressFeed.h"

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace korvale {

// The progress window's top-level widget. Closing it from the title bar is
// refused while it belongs to a run; the controller closes it itself.
class ProgressWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    bool closable = false;

  protected:
    void closeEvent(QCloseEvent* event) override;
};

// The progress window of one run: title, progress message, shave and
// envelope messages, a determinate bar with the time left or a busy one, and
// Pause/Resume and Stop. It draws what the progress feed holds on a timer,
// at most kRedrawsPerSecond times a second, however many messages arrive;
// Qt paints the changes on its own, so nothing waits for the screen.
// Pausing holds the engine at its next stop check (ProgressFeed); the stop
// question is an alert window-modal to the progress window, and neither
// runs an event loop of its own. Main thread only.
class ProgressController : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRedrawsPerSecond = 30;

    // Draws from `feed` (which outlives the controller), or from a feed of
    // its own when none is given.
    explicit ProgressController(ProgressFeed* feed = nullptr, QObject* parent = nullptr);
    ~ProgressController() override;

    // Draws the feed's latest state now (before an alert, at the end of a run).
    void refresh();
    void showWindow();
    void close();

    // The Pause/Resume button's action: the engine waits at its next stop
    // check until resumed; the window and the main thread go on.
    void pause();
    // The Stop button's action: it asks for a confirmation (and returns at
    // once), which ends the run at the engine's next stop check, paused or
    // not.
    void stop();
    bool isPaused() const { return paused_; }
    bool isStopping() const { return stopping_; }
    bool isIndeterminate() const { return !drawn_.figure.determinate; }

    ProgressFeed& feed() const { return *feed_; }
    // How often the window's contents changed so far.
    std::uint64_t redrawCount() const { return redraws_; }

    ProgressWindow* window() const { return window_; }
    QPushButton* pauseButton() const { return pauseButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* shaveLabel() const { return shaveText_; }
    QLabel* envelopeLabel() const { return envelopeText_; }
    QLabel* timeLeftLabel() const { return timeLeft_; }
    QProgressBar* progressBar() const { return progBar_; }
    // What was drawn last.
    const ProgressFeed::View& drawn() const { return drawn_; }

  signals:
    // The user confirmed a stop ("UserCanceled").
    void userCanceled();

  private:
    void redraw();
    void resumeRun();
    void confirmStop();
    QString timeLeftText() const;

    std::unique_ptr<ProgressFeed> ownFeed_;
    ProgressFeed* feed_;
    ProgressFeed::View drawn_;
    bool drawnOnce_ = false;
    std::uint64_t redraws_ = 0;
    QTimer timer_;

    ProgressWindow* window_;
    QLabel* message_;
    QLabel* shaveText_;
    QLabel* envelopeText_;
    QLabel* timeLeft_;
    QProgressBar* progBar_;
    QPushButton* pauseButton_;
    QPushButton* stopButton_;
    QPointer<QMessageBox> stopQuestion_;  // while it is open
    bool paused_ = false;
    bool stopping_ = false;
};

}  // namespace korvale
