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
        auto* field = qobject_cast<QLineEdit*>(window().panels().editor(c.key)->editor());
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromUtf8(c.text));
        emit field->editingFinished();
        EXPECT_EQ(current(c.key), before);
        EXPECT_EQ(field->text().toStdString(), before);
        EXPECT_TRUE(window().statusBar()->currentMessage().startsWith(QString::fromUtf8(c.said)))
            << window().statusBar()->currentMessage().toStdString();
    }
    // The whole-number fields cannot even be given a value beyond their
    // field or outside their meaning.
    struct Spin {
        const char* key;
        int minimum, maximum;
    } spins[] = {{"numEnvelopeRuns", 0, 32767},
                 {"confidence", 1, 100},
                 {"overlap", 0, 99},
                 {"MCReps", 1, 2147483647},
                 {"seed", -2147483647 - 1, 2147483647}};
    for (const Spin& s : spins) {
        SCOPED_TRACE(s.key);
        auto* spin = qobject_cast<QSpinBox*>(window().panels().editor(s.key)->editor());
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->maximum(), s.maximum);
        EXPECT_EQ(spin->minimum(), s.minimum);
    }
    // A real field outside its meaning is refused like one outside its field.
    auto* interval =
        qobject_cast<QLineEdit*>(window().panels().editor("testDistanceInterval")->editor());
    const std::string before = current("testDistanceInterval");
    interval->setText(QStringLiteral("-0.5"));
    emit interval->editingFinished();
    EXPECT_EQ(current("testDistanceInterval"), before);
    EXPECT_TRUE(window().statusBar()->currentMessage().startsWith(
        QStringLiteral("setting testDistanceInterval: -0.5 is not in its range (more than 0")))
        << window().statusBar()->currentMessage().toStdString();
}

}  // namespace
}  // namespace korvale
