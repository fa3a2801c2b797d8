/*
 * Defines the two logging categories and the lowest level each prints by default.
 */
#include "shell/ShellLog.h"

namespace korvale {

Q_LOGGING_CATEGORY(lcShell, "korvale.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProgress, "korvale.shell.progress", QtWarningMsg)

}  // namespace korvale
