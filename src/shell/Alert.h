#pragma once
#include <QString>
#include <QStringList>
#include <optional>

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

// Shows the alert as a modal session of the warning style and returns the
// chosen button's answer, ButtonAnswer(index) (core/AlertAnswer.h). The
// alert stays until the user answers.
int RunAlert(const AlertSpec& spec, QWidget* parent);

}  // namespace korvale
