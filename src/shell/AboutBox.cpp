/*
 * Builds the box on the heap with the current version text, ties it to a modal session and opens
 * it without an event loop, so it outlives this call and has to delete itself once closed.
 */
#include "shell/AboutBox.h"

#include <QMessageBox>

#include "shell/BridgeHost.h"
#include "shell/ModalSession.h"

namespace korvale {

void ShowAboutBox(QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About Korvale"));
    box->setIconPixmap(QPixmap());
    box->setText(QStringLiteral("Korvale %1").arg(QString::fromStdString(HostVersionText())));
    box->setInformativeText(
        QStringLiteral("Spatial statistics of crystal populations in 3-D rock volumes.\n\n"
                       "Free software under the GNU General Public License, version 3 or later."));
    box->setStandardButtons(QMessageBox::Ok);
    HoldModalSessionWhileOpen(box);
    box->open();
}

}  // namespace korvale
