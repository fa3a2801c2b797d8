#pragma once
#include <QLoggingCategory>

namespace korvale {

// The desktop program's diagnostic lines ("Running an analysis now.", ...).
Q_DECLARE_LOGGING_CATEGORY(lcShell)

}  // namespace korvale
