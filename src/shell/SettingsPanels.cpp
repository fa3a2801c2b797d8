/*
 * Builds the settings tabs and ties their controls to the store. BuildSettingsPanels walks the
 * settings table and makes a SettingEditor for each entry, which picks its widget from the
 * setting's choices or, failing those, its type. An edit goes through commit into the store, and
 * refresh then reads the store back, so the control shows what was stored rather than what was
 * typed. Editors hold references to the store and to their table entry, so both must outlive them.
 */
#include "shell/SettingsPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "engine/SettingRanges.h"
#include "store/SettingsStore.h"

namespace korvale {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString LabelText(const SettingInfo& info) {
    return QStringLiteral("%1<br><small><tt>%2</tt></small>")
        .arg(QString::fromUtf8(info.description).toHtmlEscaped(), QString::fromUtf8(info.key));
}

}  // namespace

// The lists are static, so the returned pointers stay valid between calls. The numbers are the
// codes written to the store: a label can be reworded freely, but a changed number would give
// stored settings another meaning.
const std::vector<std::pair<int, QString>>* SettingChoices(const std::string& key) {
    static const std::vector<std::pair<int, QString>> kShapes = {
        {0, QStringLiteral("Sides box (convex hull)")},
        {1, QStringLiteral("Rectangular prism")},
        {2, QStringLiteral("Cylinder")}};
    static const std::vector<std::pair<int, QString>> kAxes = {
        {0, QStringLiteral("x")}, {1, QStringLiteral("y")}, {2, QStringLiteral("z")}};
    static const std::vector<std::pair<int, QString>> kDirections = {
        {0, QStringLiteral("Large coordinate values")},
        {1, QStringLiteral("Both sides (from outside)")},
        {2, QStringLiteral("Small coordinate values")}};
    if (key == "sampleShape") return &kShapes;
    if (key == "shaveXYZ") return &kAxes;
    if (key == "direction") return &kDirections;
    return nullptr;
}

SettingEditor::SettingEditor(const SettingInfo& info, SettingsStore& store, QWidget* parent)
    : QObject(parent), info_(info), store_(store) {
    label_ = new QLabel(LabelText(info), parent);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::RichText);
    label_->setToolTip(QString::fromUtf8(info.key));

    if (const auto* choices = SettingChoices(info.key)) {
        auto* combo = new QComboBox(parent);
        for (const auto& [value, text] : *choices) combo->addItem(text, value);
        // The activated signal comes from the user's choice, not from refresh setting the index.
        // It also fires when the same entry is picked again, which commit drops as unchanged.
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            commit(QString::number(combo->itemData(index).toInt()));
        });
        editor_ = combo;
    } else {
        switch (info.type) {
            case SettingType::Bool: {
                auto* box = new QCheckBox(parent);
                connect(box, &QCheckBox::clicked, this, [this](bool on) {
                    commit(on ? QStringLiteral("YES") : QStringLiteral("NO"));
                });
                editor_ = box;
                break;
            }
            case SettingType::Int16:
            case SettingType::Int32: {
                auto* spin = new QSpinBox(parent);
                if (info.type == SettingType::Int16)
                    spin->setRange(std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max());
                else
                    spin->setRange(std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
                // The field cannot hold a value the setting's meaning excludes.
                if (const SettingLimits* l = MeaningLimits(info.key)) {
                    // An excluded bound moves to the next whole number inside it: a low of 0
                    // becomes 1 and a high of 1 becomes 0. A fractional low of 0.5 becomes 1
                    // whether it is included or not.
                    const double low = l->lowIncluded ? std::ceil(l->low) : std::floor(l->low) + 1;
                    const double high =
                        l->highIncluded ? std::floor(l->high) : std::ceil(l->high) - 1;
                    // Limits are compared as doubles and cut to the type's own range before the
                    // cast, so a limit too large for an int never reaches it.
                    spin->setRange(static_cast<int>(std::max<double>(low, spin->minimum())),
                                   static_cast<int>(std::min<double>(high, spin->maximum())));
                }
                // Only finished entries reach the store, not every keystroke.
                spin->setKeyboardTracking(false);
                // Connected only after the range is set: setRange can move the starting value of
                // 0, and the resulting commit would call refresh before editor_ is assigned.
                connect(spin, &QSpinBox::valueChanged, this,
                        [this](int v) { commit(QString::number(v)); });
                editor_ = spin;
                break;
            }
            case SettingType::Double: {
                auto* line = new QLineEdit(parent);
                // Commas are replaced only when there is no point: 0,5 is committed as 0.5, while
                // 1,234.5 goes on as typed and is left for the store to judge.
                connect(line, &QLineEdit::editingFinished, this, [this, line] {
                    QString text = line->text().trimmed();
                    // A decimal comma is taken as the decimal point.
                    if (!text.contains(QLatin1Char('.')))
                        text.replace(QLatin1Char(','), QLatin1Char('.'));
                    commit(text);
                });
                editor_ = line;
                break;
            }
        }
    }
    editor_->setToolTip(QString::fromUtf8(info.key));
    editor_->setObjectName(QString::fromUtf8(info.key));
    // A plain check box needs no minimum width. A Bool setting with named choices would be a combo
    // box, hence the second test.
    editor_->setMinimumWidth(info.type == SettingType::Bool && !SettingChoices(info.key) ? 0 : 150);
    refresh();
}

void SettingEditor::setEnabled(bool enabled) {
    editor_->setEnabled(enabled);
    label_->setEnabled(enabled);
}

// Each control's edits end here. Texts are compared, not values: if the store reports 0.5, an
// entry of 0.50 still counts as a change and is written.
void SettingEditor::commit(const QString& text) {
    try {
        if (Q(store_.currentText(info_)) == text) return;
    } catch (const std::invalid_argument&) {
        // An unreadable stored value is simply replaced.
    }
    // Taken before the write, so the message can still name the damage after setText has replaced
    // the contents.
    const std::string damage = store_.damage();
    try {
        store_.setText(info_.key, text.toStdString());
    } catch (const std::invalid_argument& e) {
        emit problem(QString::fromUtf8(e.what()));
        // A refused entry gives way to the stored value, and changed is not emitted.
        refresh();
        return;
    }
    if (!damage.empty()) emit problem(Q(damage + "; it was rewritten whole."));
    refresh();
    // Emitted last, so that a directly connected slot finds the new value both in the store and in
    // the control.
    emit changed(QString::fromUtf8(info_.key));
}

// An unreadable value is reported and the default is shown in its place, but nothing is written:
// the store keeps what it has until an edit is committed.
void SettingEditor::refresh() {
    QString text;
    try {
        text = Q(store_.currentText(info_));
    } catch (const std::invalid_argument& e) {
        emit problem(QString::fromUtf8(e.what()));
        text = QString::fromUtf8(info_.defaultText);
    }
    // Without the blocker, merely showing a value could write it: a stored 0 in a spin box that
    // starts at 1 is clamped to 1, and valueChanged would commit that.
    const QSignalBlocker blocker(editor_);
    if (auto* combo = qobject_cast<QComboBox*>(editor_)) {
        const int value = text.toInt();
        int index = combo->findData(value);
        if (index < 0) {
            // A code the panel has no name for still shows as itself.
            combo->addItem(text, value);
            // The added entry stays in the list, so the next refresh finds it by its code and adds
            // no second copy.
            index = combo->count() - 1;
        }
        combo->setCurrentIndex(index);
    } else if (auto* box = qobject_cast<QCheckBox*>(editor_)) {
        box->setChecked(text == QLatin1String("YES"));
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor_)) {
        spin->setValue(static_cast<int>(text.toLongLong()));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor_)) {
        line->setText(text);
        // Shows the beginning of a text too long for the field.
        line->setCursorPosition(0);
    }
}

// Reads the widget, not the store, so the two can differ, for instance while a line edit holds an
// unfinished entry or a spin box has clamped the stored number.
QString SettingEditor::shownText() const {
    if (auto* combo = qobject_cast<QComboBox*>(editor_))
        return QString::number(combo->currentData().toInt());
    if (auto* box = qobject_cast<QCheckBox*>(editor_))
        return box->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO");
    if (auto* spin = qobject_cast<QSpinBox*>(editor_)) return QString::number(spin->value());
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) return line->text();
    return {};
}

SettingEditor* SettingsPanels::editor(const std::string& key) const {
    auto it = editors.find(key);
    return it == editors.end() ? nullptr : it->second;
}

SettingsPanels BuildSettingsPanels(QTabWidget* tabs, SettingsStore& store) {
    SettingsPanels panels;
    std::map<QString, QGridLayout*> grids;
    std::map<QString, int> rows;
    for (const SettingInfo& info : SettingsTable()) {
        const QString group = QString::fromUtf8(info.group);
        // This is a reference into the map, so assigning grid below also records the page, and the
        // group's next setting finds it. Tabs therefore appear in the order in which the table
        // first names their groups.
        QGridLayout*& grid = grids[group];
        if (!grid) {
            auto* scroll = new QScrollArea(tabs);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto* page = new QWidget(scroll);
            auto* column = new QVBoxLayout(page);
            // Left empty above the grid and handed out through pageHeaders, so that a caller can
            // add group texts without disturbing the row numbers.
            auto* header = new QVBoxLayout;
            column->addLayout(header);
            grid = new QGridLayout;
            grid->setColumnStretch(0, 1);
            grid->setHorizontalSpacing(16);
            grid->setVerticalSpacing(10);
            column->addLayout(grid);
            column->addStretch(1);
            scroll->setWidget(page);
            tabs->addTab(scroll, group);
            panels.pageHeaders[group] = header;
        }
        // The page becomes the parent of the editor, its label and its control, so the pointers in
        // panels do not own them and are valid only while the page exists.
        auto* editor = new SettingEditor(info, store, grid->parentWidget());
        const int row = rows[group]++;
        grid->addWidget(editor->label(), row, 0);
        grid->addWidget(editor->editor(), row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        panels.editors[info.key] = editor;
    }
    // Front-end choices of the store, not settings of the table: check boxes
    // of their own below a tab's settings.
    auto addChoice = [&](const char* tab, const char* name, const char* text, bool checked,
                         void (SettingsStore::*set)(bool)) {
        // A choice whose tab the table did not produce is left out; no page is made for it.
        auto found = grids.find(QString::fromUtf8(tab));
        if (found == grids.end()) return;
        auto* box = new QCheckBox(QString::fromUtf8(text), found->second->parentWidget());
        box->setObjectName(QString::fromUtf8(name));
        box->setChecked(checked);
        // Connected after setChecked, so showing the initial state does not write it back. The
        // store is captured by reference and must outlive the box.
        QObject::connect(box, &QCheckBox::toggled, box,
                         [&store, set](bool on) { (store.*set)(on); });
        // The row count carries on from the settings: after four settings in rows 0 to 3, the
        // first choice takes row 4, across both columns.
        found->second->addWidget(box, rows[found->first]++, 0, 1, 2);
    };
    addChoice("Stats", "distanceFunctions", "Also write the distance functions G, F and J (.GFJ)",
              store.distanceFunctions(), &SettingsStore::setDistanceFunctions);
    addChoice("Envelopes", "moveBoundaryCrystals",
              "Earlier null model: simulations also place the boundary crystals of a hull or "
              "fitted primitive at random (to reproduce earlier results)",
              store.moveBoundaryCrystals(), &SettingsStore::setMoveBoundaryCrystals);
    return panels;
}

}  // namespace korvale
