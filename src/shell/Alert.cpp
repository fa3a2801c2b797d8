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

namespace {

// The box of an alert, its buttons in order, and the index of the default.
struct AlertBox {
    QMessageBox* box;
    std::vector<QPushButton*> buttons;
    int defaultIndex;

    // The answer for the button the user chose.
    int Answer() const {
        QAbstractButton* clicked = box->clickedButton();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == clicked) return ButtonAnswer(static_cast<int>(i));
        // Closed without a button (only possible with an escape button,
        // which clickedButton() then names); answer the default.
        return ButtonAnswer(defaultIndex);
    }
};

// Fills `box` with the alert's texts and buttons.
AlertBox Fill(QMessageBox* box, const AlertSpec& spec) {
    const AlertContent content = ResolveAlert(spec);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Korvale"));
    box->setText(content.text);
    box->setInformativeText(content.informativeText);
    std::vector<QPushButton*> buttons;
    for (const QString& title : content.buttons) {
        // One role for all keeps the buttons in the order given.
        QPushButton* button = box->addButton(title, QMessageBox::ActionRole);
        buttons.push_back(button);
        if (title == QLatin1String("Cancel")) box->setEscapeButton(button);
        if (content.buttons.size() == 1) box->setEscapeButton(button);
    }
    box->setDefaultButton(buttons[static_cast<std::size_t>(content.defaultIndex)]);
    return AlertBox{box, std::move(buttons), content.defaultIndex};
}

}  // namespace

QMessageBox* OpenAlert(const AlertSpec& spec, QWidget* parent,
                       std::function<void(int answer)> answered) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const AlertBox alert = Fill(box, spec);
    HoldModalSessionWhileOpen(box);
    QObject::connect(box, &QDialog::finished, box, [alert, answered = std::move(answered)] {
        if (answered) answered(alert.Answer());
    });
    box->open();
    return box;
}

}  // namespace korvale
