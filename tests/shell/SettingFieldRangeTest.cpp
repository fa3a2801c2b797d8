// The desktop program's fields refuse what their setting cannot hold, as the
// command line does: the stored value stays and the window says why.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>

#include "ShellTestSupport.h"
#include "shell/SettingsWindow.h"

namespace korvale {
namespace {

class SettingFieldRange : public ::testing::Test, public testing::ControllerFixture {
  protected:
    SettingsWindow& window() { return *controller->mainWindow(); }
};

TEST_F(SettingFieldRange, ValuesOutsideTheFieldAreRefused) {
    struct Case {
        const char* key;
        const char* text;
        const char* said;
    } cases[] = {
        {"crit1Factor", "1e39", "setting crit1Factor: 1e39 does not fit a single-precision number"},
        {"shaveIncrement", "nan", "setting shaveIncrement: nan does not fit"},
        {"VFPercent", "-1e300", "setting VFPercent: -1e300 does not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string before = current(c.key);
        auto* field = qobject_cast<QLineEdit*>(window().panels.editor(c.key)->editor());
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromUtf8(c.text));
        emit field->editingFinished();
        EXPECT_EQ(current(c.key), before);
        EXPECT_EQ(field->text().toStdString(), before);
        EXPECT_TRUE(window().statusBar()->currentMessage().startsWith(QString::fromUtf8(c.said)))
            << window().statusBar()->currentMessage().toStdString();
    }
    // The 16-bit fields cannot even be given a value beyond their range.
    auto* runs = qobject_cast<QSpinBox*>(window().panels.editor("numEnvelopeRuns")->editor());
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(runs->maximum(), 32767);
    EXPECT_EQ(runs->minimum(), -32768);
}

}  // namespace
}  // namespace korvale
