#pragma once
#include <QObject>
#include <QString>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/SettingsTable.h"

class QLabel;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace korvale {

class SettingsStore;

// The value labels of a setting that takes one of a few codes (the sample
// shape, the shave axis and direction), or nothing for a plain setting.
const std::vector<std::pair<int, QString>>* SettingChoices(const std::string& key);

// The editor of one setting: a labelled control that shows the store's
// current value and writes every change straight into the store. Main thread.
class SettingEditor : public QObject {
    Q_OBJECT
  public:
    SettingEditor(const SettingInfo& info, SettingsStore& store, QWidget* parent);

    const SettingInfo& info() const { return info_; }
    QLabel* label() const { return label_; }
    QWidget* editor() const { return editor_; }
    void setEnabled(bool enabled);
    // Shows the store's current value (after the store changed elsewhere).
    void refresh();
    // The value the control shows, in the store's text form.
    QString shownText() const;

  signals:
    // The user changed the stored value of this setting.
    void changed(const QString& key);
    // The store refused an entry or holds an unreadable value.
    void problem(const QString& text);

  private:
    void commit(const QString& text);

    const SettingInfo& info_;
    SettingsStore& store_;
    QLabel* label_;
    QWidget* editor_;
};

// The tabbed settings panels, one tab per group of the settings table in
// the table's order, one editor per setting.
struct SettingsPanels {
    std::map<std::string, SettingEditor*> editors;
    // The top of each group's page, for texts that belong to the group.
    std::map<QString, QVBoxLayout*> pageHeaders;

    SettingEditor* editor(const std::string& key) const;
};
SettingsPanels BuildSettingsPanels(QTabWidget* tabs, SettingsStore& store);

}  // namespace korvale
