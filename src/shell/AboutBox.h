#pragma once

class QWidget;

namespace korvale {

// Help > About Korvale: the program's name, the version text its reports
// carry, and its licence, as a modal session of its own, opened window-modal
// to `parent` (it returns at once).
void ShowAboutBox(QWidget* parent);

}  // namespace korvale
