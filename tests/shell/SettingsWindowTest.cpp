// The settings window: the generated panels, the shave rules, the holes file
// and the batch-with-holes alert, and the held keys for simulation files.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <set>

#include "ShellTestSupport.h"
#include "engine/SettingsTable.h"
#include "shell/SettingsWindow.h"
#include "store/SettingsStore.h"

namespace korvale {
namespace {

using testing::ControllerFixture;
using testing::Script;

// GoogleTest builds a new object of this class for each test, so each one starts with its own
// controller and fake engine. The helpers ask the controller for the window on each call instead
// of keeping a pointer.
class SettingsWindowTest : public ::testing::Test, public ControllerFixture {
  protected:
    SettingsWindow& window() { return *controller->mainWindow(); }
    SettingEditor* editor(const std::string& key) { return window().panels().editor(key); }
};

// Checks the window against the settings table in both directions: the loop finds an editor and a
// tab for each table entry, and the two counts at the end rule out tabs or editors that no entry
// accounts for.
TEST_F(SettingsWindowTest, EverySettingHasAnEditorOnItsGroupsTab) {
    std::set<QString> groups;
    for (const SettingInfo& info : SettingsTable()) {
        SCOPED_TRACE(info.key);
        groups.insert(QString::fromUtf8(info.group));
        SettingEditor* e = editor(info.key);
        // Has to be an ASSERT, because the lines below dereference e.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->shownText().toStdString(), current(info.key));
        EXPECT_TRUE(e->label()->text().contains(QString::fromUtf8(info.key)));
        // The editor sits on the tab named after its group.
        const QTabWidget* tabs = window().findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
        // Stays -1 when no tab contains the editor; the ASSERT_GE below then ends the test before
        // the index is used.
        int tab = -1;
        // Searches by ancestry, not by direct parent, so the editor may sit at any depth of nested
        // layouts and boxes on its page.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(e->editor())) tab = i;
        ASSERT_GE(tab, 0);
        EXPECT_EQ(tabs->tabText(tab), QString::fromUtf8(info.group));
    }
    // The loop has shown that each group has a tab of its name, so equal counts mean there is no
    // further tab. The cast is there because count() is a signed int and size() is unsigned.
    EXPECT_EQ(static_cast<std::size_t>(
                  window().findChild<QTabWidget*>(QStringLiteral("settingsTabs"))->count()),
              groups.size());
    EXPECT_EQ(window().panels().editors.size(), SettingsTable().size());
}

// The front-end boxes sit on their tabs and are remembered in the store,
// outside the settings table.
TEST_F(SettingsWindowTest, TheFrontEndBoxesAreRememberedInTheStore) {
    // The getter is held as a pointer to a member function, so one loop body can ask the store for
    // either box's value.
    struct Box {
        const char* name;
        const char* tab;
        bool (SettingsStore::*stored)() const;
    };
    // The elements spell out Box because a range-for cannot deduce a type from bare nested braces.
    for (const Box& b :
         {Box{"distanceFunctions", "Stats", &SettingsStore::distanceFunctions},
          Box{"moveBoundaryCrystals", "Envelopes", &SettingsStore::moveBoundaryCrystals}}) {
        SCOPED_TRACE(b.name);
        auto* box = window().findChild<QCheckBox*>(QString::fromUtf8(b.name));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
        const QTabWidget* tabs = window().findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
        int tab = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(box)) tab = i;
        ASSERT_GE(tab, 0);
        EXPECT_EQ(tabs->tabText(tab), QString::fromUtf8(b.tab));
        box->click();
        // Reads through a second SettingsStore opened on the controller's file, so the
        // controller's own object cannot answer from a private copy. Clicking again must bring the
        // stored value back to false, not just record that the box was touched.
        EXPECT_TRUE((SettingsStore(dir.file("Korvale.conf")).*b.stored)());
        box->click();
        EXPECT_FALSE((SettingsStore(dir.file("Korvale.conf")).*b.stored)());
    }
}

// There is no apply step between an edit and the check: current() reads the controller's store
// right after the widget's signal.
TEST_F(SettingsWindowTest, EditsGoStraightToTheStore) {
    auto* verbose = qobject_cast<QCheckBox*>(editor("verbose")->editor());
    ASSERT_NE(verbose, nullptr);
    verbose->click();
    EXPECT_EQ(current("verbose"), "YES");

    auto* crit = qobject_cast<QLineEdit*>(editor("crit1Factor")->editor());
    ASSERT_NE(crit, nullptr);
    crit->setText(QStringLiteral("0,75"));  // a decimal comma is accepted
    // setText() alone does not raise editingFinished, which Qt sends on Enter or loss of focus, so
    // the test emits it to stand for the user leaving the field.
    emit crit->editingFinished();
    EXPECT_EQ(current("crit1Factor"), "0.75");

    // A text the store refuses leaves the value as it was and says why.
    crit->setText(QStringLiteral("three"));
    emit crit->editingFinished();
    EXPECT_EQ(current("crit1Factor"), "0.75");
    // The field must also drop the refused text, so that what is shown and what is stored agree
    // again.
    EXPECT_EQ(crit->text(), QStringLiteral("0.75"));
}

TEST_F(SettingsWindowTest, RestoreDefaultsShowsTheDefaultsAgain) {
    set("numEnvelopeRuns", "7");
    set("doQuadrat", "NO");
    set("crit1Factor", "0.5");
    // set() writes to the store behind the window's back, so the editors have to be told to read
    // it again.
    for (const auto& entry : window().panels().editors) entry.second->refresh();
    // Proves that the window really showed a changed value; otherwise the defaults expected below
    // might simply never have been replaced.
    ASSERT_EQ(editor("numEnvelopeRuns")->shownText(), QStringLiteral("7"));
    window().findChild<QPushButton*>(QStringLiteral("restoreDefaultsButton"))->click();
    // No refresh() here on purpose: the button itself has to bring the editors up to date.
    EXPECT_EQ(editor("numEnvelopeRuns")->shownText(), QStringLiteral("100"));
    EXPECT_EQ(editor("doQuadrat")->shownText(), QStringLiteral("YES"));
    EXPECT_EQ(editor("crit1Factor")->shownText(), QStringLiteral("0.85"));
    EXPECT_EQ(current("crit1Factor"), "0.85");
}

TEST_F(SettingsWindowTest, ShaveRules) {
    // A text that none of the expected messages equals, so finding it afterwards shows that the
    // label was not written.
    const QString kMarker = QStringLiteral("(untouched)");
    struct Case {
        const char* shape;
        const char* inflate;
        const char* keepAspect;
        bool shaveEnabled;
        const char* shaveText;  // null: left as it was
        const char* doShaveAfter;
        bool aspectControls;
    };
    // Shape 0 forbids shaving whatever inflate says, and its message takes precedence: the second
    // row has inflation on and still expects the Sides box text. For shapes 1 and 2 inflation
    // alone decides. aspectControls is the opposite of keepAspect in each row, the unknown shape
    // included, so that rule does not depend on the shape.
    const Case cases[] = {
        {"0", "NO", "YES", false, "Shaving is not possible with a Sides box (Stats Panel).", "NO",
         false},
        {"0", "YES", "NO", false, "Shaving is not possible with a Sides box (Stats Panel).", "NO",
         true},
        {"1", "YES", "NO", false, "Shaving is incompatible with inflation (Stats Panel).", "NO",
         true},
        {"2", "YES", "YES", false, "Shaving is incompatible with inflation (Stats Panel).", "NO",
         false},
        {"1", "NO", "YES", true, " ", "YES", false},
        {"2", "NO", "NO", true, " ", "YES", true},
        // A shape the rules do not know leaves the shave controls alone.
        {"3", "YES", "NO", false, nullptr, "YES", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + c.inflate + " " + c.keepAspect);
        if (std::string(c.shape) == "3") {
            // Refused at every way in, so only a hand-edited store holds it.
            QSettings raw(QString::fromStdString(dir.file("Korvale.conf")), QSettings::IniFormat);
            raw.setValue("sampleShape", 3);
            // The order matters: the 3 has to be in the file before the controller's store syncs
            // with it.
            raw.sync();
            controller->store().sync();
        } else {
            set("sampleShape", c.shape);
        }
        set("inflateBBox", c.inflate);
        set("keepAspectRatios", c.keepAspect);
        set("doShave", "YES");
        // Each round starts from the marker text, doShave at YES and the editor disabled. A NO
        // afterwards must therefore come from the rules, and the rows that allow shaving must
        // actively enable the editor again.
        window().findChild<QLabel*>(QStringLiteral("shaveText"))->setText(kMarker);
        editor("doShave")->setEnabled(false);  // what an unknown shape must keep
        controller->adjustShaveUISettings();
        EXPECT_EQ(current("doShave"), c.doShaveAfter);
        EXPECT_EQ(editor("doShave")->editor()->isEnabled(), c.shaveEnabled);
        EXPECT_EQ(editor("doShave")->shownText().toStdString(), c.doShaveAfter);
        // A null shaveText means that the rules must not touch the label, so the marker is
        // expected instead.
        EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("shaveText"))->text(),
                  c.shaveText ? QString::fromUtf8(c.shaveText) : kMarker);
        EXPECT_EQ(editor("shaveXYZ")->editor()->isEnabled(), c.aspectControls);
        EXPECT_EQ(editor("maxAspectRatio")->editor()->isEnabled(), c.aspectControls);
        EXPECT_EQ(editor("maxAspectRatio")->label()->isEnabled(), c.aspectControls);
    }
}

// Takes the user's path, through the combo box, where ShaveRules calls the adjustment directly. It
// shows that choosing a shape applies the rules by itself.
TEST_F(SettingsWindowTest, ChoosingTheSidesBoxTurnsShavingOff) {
    set("doShave", "YES");
    editor("doShave")->refresh();
    auto* shape = qobject_cast<QComboBox*>(editor("sampleShape")->editor());
    ASSERT_NE(shape, nullptr);
    // Looks the entry up by its stored value 0, not by its position, so reordering the list does
    // not break the test.
    const int sidesBox = shape->findData(0);
    shape->setCurrentIndex(sidesBox);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex(), so the
    // test has to emit it.
    emit shape->activated(sidesBox);
    EXPECT_EQ(current("sampleShape"), "0");
    EXPECT_EQ(current("doShave"), "NO");
    EXPECT_FALSE(editor("doShave")->editor()->isEnabled());
    EXPECT_FALSE(qobject_cast<QCheckBox*>(editor("doShave")->editor())->isChecked());
}

// The label and getHolesFile() have to change together. After removal the controller holds no
// value at all, which is different from an empty path.
TEST_F(SettingsWindowTest, HolesFileChosenAndRemoved) {
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("holesText"))->text(),
              QStringLiteral("None selected."));
    controller->holesFileChosen(QStringLiteral("/data/holes.Int"));
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("holesText"))->text(),
              QStringLiteral("/data/holes.Int"));
    EXPECT_EQ(controller->getHolesFile(), QStringLiteral("/data/holes.Int"));
    window().findChild<QPushButton*>(QStringLiteral("removeHolesButton"))->click();
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("holesText"))->text(),
              QStringLiteral("None selected."));
    EXPECT_FALSE(controller->getHolesFile().has_value());
}

TEST_F(SettingsWindowTest, BatchWithHolesFileIsRefused) {
    controller->holesFileChosen(QStringLiteral("/data/holes.Int"));
    // Copied out while the alert is open, because the checks run after it has closed.
    QString text, informative;
    QStringList buttons;
    Script script;
    script.waitFor([] { return testing::ActiveMessageBox() != nullptr; })
        .run([&] {
            QMessageBox* box = testing::ActiveMessageBox();
            text = box->text();
            informative = box->informativeText();
            buttons = testing::ButtonTexts(box);
        })
        .clickAlertButton(QStringLiteral("OK"));
    // Started before begin(), but its steps run from a timer and so wait until an event loop
    // turns, here in the WaitUntil below.
    script.start();
    // Two files make this a batch.
    begin({existing("a.Int"), existing("b.Int")});
    // The alert is opened, not run in a loop of its own: Begin returns at once.
    EXPECT_TRUE(testing::WaitUntil([&] { return script.done(); }));
    // The script is done once its click is queued, not once the click has taken effect, so closing
    // the alert needs a wait of its own.
    EXPECT_TRUE(testing::WaitUntil([] { return testing::ActiveMessageBox() == nullptr; }));
    EXPECT_EQ(text, QStringLiteral("Korvale Error"));
    EXPECT_EQ(informative,
              QStringLiteral("You cannot have a holes file selected during batch processing."));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});  // nothing to cancel
    // No run started: the settings window stays and the engine never ran.
    EXPECT_EQ(controller->progressController(), nullptr);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(testing::WaitUntil([] { return true; }, 50));
    EXPECT_EQ(engine.runs, 0);
}

// With no files given beforehand, Begin asks for them in a panel that allows several to be chosen.
// Rejecting the panel must not start a run.
TEST_F(SettingsWindowTest, BeginWithoutFilesFromLaunchOpensThePanel) {
    window().findChild<QPushButton*>(QStringLiteral("beginButton"))->click();
    ASSERT_NE(controller->openPanel(), nullptr);
    EXPECT_EQ(controller->openPanel()->windowTitle(), QStringLiteral("Choose Integrate Files"));
    EXPECT_EQ(controller->openPanel()->fileMode(), QFileDialog::ExistingFiles);
    controller->openPanel()->reject();
    EXPECT_EQ(engine.runs, 0);
}

TEST_F(SettingsWindowTest, ShiftAndAltAskForSimulationFiles) {
    struct Case {
        Qt::KeyboardModifiers held;
        bool wanted;
    };
    // Both keys are needed, and a further one held with them does no harm: Shift+Alt+Control still
    // counts, Shift alone does not.
    const Case cases[] = {
        {Qt::NoModifier, false},
        {Qt::ShiftModifier, false},
        {Qt::AltModifier, false},
        {Qt::ShiftModifier | Qt::AltModifier, true},
        {Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, true},
    };
    for (const Case& c : cases) {
        // Replaces the source of the key state, so no real key has to be held. The lambda refers
        // to the current table row and is replaced in each round.
        controller->setKeyboardModifiersSource([&c] { return c.held; });
        EXPECT_EQ(controller->simulationFilesRequested(), c.wanted) << c.held.toInt();
    }
}

}  // namespace
}  // namespace korvale
