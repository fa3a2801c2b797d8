#include "shell/ShellLog.h"

namespace korvale {

Q_LOGGING_CATEGORY(lcShell, "korvale.shell", QtInfoMsg)

}  // namespace korvale
