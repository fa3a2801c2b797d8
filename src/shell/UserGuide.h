#pragma once
#include <QString>

class QWidget;

namespace korvale {

// Help ▸ User Guide: the README's chapters on using the program (bundled
// with the program as a resource, from "Starting from a segmentation" up to
// the source layout), then a table of what each single-scale statistic
// measures and its unit, as Markdown.
QString UserGuideMarkdown();
// Opens the guide in a window of its own (one at a time; asked again, it is
// raised) and answers it.
QWidget* ShowUserGuide(QWidget* parent);

}  // namespace korvale
