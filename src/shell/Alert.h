#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

namespace korvale {

// One alert as the engine and the shell post it.
struct AlertSpec {
    std::optional<QString> title;    // the main text; none (or empty) shows "Korvale Error"
    std::optional<QString> message;  // the informative text; none shows nothing
    QStringList buttons;             // in order; empty gives a single "OK"
    int defaultButton = -1;          // the index that answers Return; -1 the first button
};

// The texts and buttons an alert shows, worked out from its spec.
struct AlertContent {
    QString text;
    QString informativeText;
    QStringList buttons;
    int defaultIndex = 0;
};
AlertContent ResolveAlert(const AlertSpec& spec);

// Opens the alert, of the warning style and window-modal to `parent`
// (QDialog::open, no event loop of its own), and returns at once; the
// caller's event loop goes on. Once the user answers, `answered` (if any)
// gets the chosen button's answer, ButtonAnswer(index) (core/AlertAnswer.h),
// and the alert goes; it stays until the user answers. It is a modal
// session while it is open (ModalSession: the worker bridge serves no
// engine message meanwhile). An alert that goes unanswered (its parent
// closed first) never calls `answered`.
QMessageBox* OpenAlert(const AlertSpec& spec, QWidget* parent,
                       std::function<void(int answer)> answered);

}  // namespace korvale
