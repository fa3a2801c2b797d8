#pragma once
#include <QLoggingCategory>

namespace korvale {

// The desktop program's diagnostic lines ("Running an analysis now.", ...).
Q_DECLARE_LOGGING_CATEGORY(lcShell)
// A line about every progress message of the engine; off unless asked for
// (QT_LOGGING_RULES="korvale.shell.progress.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcProgress)

}  // namespace korvale
