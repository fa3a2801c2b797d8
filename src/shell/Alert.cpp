#include "shell/Alert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "core/AlertAnswer.h"
#include "shell/ModalSession.h"

namespace korvale {

AlertContent ResolveAlert(const AlertSpec& spec) {
    AlertContent content;
    content.text =
        spec.title && !spec.title->isEmpty() ? *spec.title : QStringLiteral("Korvale Error");
    content.informativeText = spec.message.value_or(QString());
    content.buttons = spec.buttons;
    // An alert without buttons only informs: there is nothing to cancel.
    if (content.buttons.isEmpty()) content.buttons = {QStringLiteral("OK")};
    // Like the system alert this stands for, the first button answers Return
    // unless another one is named.
    content.defaultIndex = spec.defaultButton >= 0 && spec.defaultButton < content.buttons.size()
                               ? spec.defaultButton
                               : 0;
    return content;
}

int RunAlert(const AlertSpec& spec, QWidget* parent) {
    const AlertContent content = ResolveAlert(spec);
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Korvale"));
    box.setText(content.text);
    box.setInformativeText(content.informativeText);
    std::vector<QPushButton*> buttons;
    for (const QString& title : content.buttons) {
        // One role for all keeps the buttons in the order given.
        QPushButton* button = box.addButton(title, QMessageBox::ActionRole);
        buttons.push_back(button);
        if (title == QLatin1String("Cancel")) box.setEscapeButton(button);
        if (content.buttons.size() == 1) box.setEscapeButton(button);
    }
    box.setDefaultButton(buttons[static_cast<std::size_t>(content.defaultIndex)]);

    ModalSession session;
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked) return ButtonAnswer(static_cast<int>(i));
    // Closed without a button (only possible with an escape button, which
    // clickedButton() then names); answer the default.
    return ButtonAnswer(content.defaultIndex);
}

}  // namespace korvale
