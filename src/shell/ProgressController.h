#pragma once
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "shell/ProgressModel.h"

class QEventLoop;
class QLabel;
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
// envelope messages, a determinate bar with the time left or an
// indeterminate one, and Pause/Resume and Stop. Pausing runs the window as a
// modal session, during which the worker bridge answers no engine request:
// that is what holds the calculation. Main thread only.
class ProgressController : public QObject {
    Q_OBJECT
  public:
    explicit ProgressController(QObject* parent = nullptr);
    ~ProgressController() override;

    void setProgMessage(const QString& text);
    void setShaveMessage(const QString& text);
    void setEnvelopeMessage(const QString& text);
    void setProgTitle(const QString& text);
    void setIncrements(short increments);
    void setIndeterminate(bool flag);
    bool isIndeterminate() const;
    void setProgMinValue(double v);
    void setProgMaxValue(double v);
    void setProgMin(double min, double max, double cur);
    void thisMuchCompleted(double x);
    void spinPattern() {}
    void showWindow();
    void close();

    // The Pause/Resume button's action (pausing returns when resumed).
    void pause();
    // The Stop button's action.
    void stop();
    bool isPaused() const { return pauseLoop_ != nullptr; }

    // Seconds on a monotonic clock; replaceable for tests.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // The pause after each redraw that lets the drawing reach the screen.
    void setRedrawPause(int milliseconds) { redrawPauseMs_ = milliseconds; }

    ProgressWindow* window() const { return window_; }
    QPushButton* pauseButton() const { return pauseButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* shaveLabel() const { return shaveText_; }
    QLabel* envelopeLabel() const { return envelopeText_; }
    QLabel* timeLeftLabel() const { return timeLeft_; }
    QLabel* timeLeftPromptLabel() const { return timeLeftPrompt_; }
    QProgressBar* progressBar() const { return progBar_; }
    const ProgressModel& model() const { return model_; }

  signals:
    // The user confirmed a stop ("UserCanceled").
    void userCanceled();

  private:
    void updateBar();
    void redrawNow();

    ProgressModel model_;
    ProgressWindow* window_;
    QLabel* message_;
    QLabel* shaveText_;
    QLabel* envelopeText_;
    QLabel* timeLeftPrompt_;
    QLabel* timeLeft_;
    QProgressBar* progBar_;
    QPushButton* pauseButton_;
    QPushButton* stopButton_;
    QEventLoop* pauseLoop_ = nullptr;
    std::function<double()> clock_;
    int redrawPauseMs_ = 10;
};

}  // namespace korvale
