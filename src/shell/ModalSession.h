#pragma once
#include <QObject>

class QDialog;

namespace korvale {

// Marks a modal session of the main thread (an alert, the paused progress
// window, the stop confirmation) for as long as the object lives. The worker
// bridge serves no engine message while any session is open; the last one to
// close announces it so the held messages can go through.
class ModalSession {
  public:
    ModalSession();
    ~ModalSession();
    ModalSession(const ModalSession&) = delete;
    ModalSession& operator=(const ModalSession&) = delete;

    // Whether a session is open now (any thread).
    static bool active();
};

// Makes `dialog` a modal session from now until it is finished or goes;
// for dialogs opened with open(), which run no event loop of their own. A
// slot connected to its `finished` signal afterwards runs once the session
// has ended.
void HoldModalSessionWhileOpen(QDialog* dialog);

// Emits allEnded() whenever the last open modal session closes.
class ModalSessionSignals : public QObject {
    Q_OBJECT
  public:
    static ModalSessionSignals& instance();

  signals:
    void allEnded();
};

}  // namespace korvale
