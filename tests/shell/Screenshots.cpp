// Pictures of the settings window and of a running progress window for the
// documentation. Runs only when KORVALE_SCREENSHOT_DIR names the folder that
// receives settings-window.png and progress-window.png.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "ShellTestSupport.h"
#include "shell/ProgressController.h"
#include "shell/SettingsWindow.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

class Screenshots : public ::testing::Test, public testing::ControllerFixture {
  protected:
    void SetUp() override {
        folder = qEnvironmentVariable("KORVALE_SCREENSHOT_DIR");
        if (folder.isEmpty()) GTEST_SKIP() << "KORVALE_SCREENSHOT_DIR is not set";
    }
    void save(QWidget* w, const char* name) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
    }
    QString folder;
};

TEST_F(Screenshots, SettingsWindow) {
    controller->holesFileChosen(QStringLiteral("/home/user/data/holes.Int"));
    SettingsWindow* w = controller->mainWindow();
    w->resize(780, 620);
    w->tabs->setCurrentIndex(1);
    testing::WaitUntil([] { return false; }, 200);
    save(w, "settings-window.png");
}

TEST_F(Screenshots, RunningProgressWindow) {
    std::atomic<bool> clockSet{false}, release{false};
    engine.body = [&](Host& host, const std::vector<std::string>&, const std::string&) {
        host.setupProgress("Making and reducing IC simulations...", " ", "Preparing for Envelopes",
                           "Calculating Envelope Simulations", -1, 1, 100, 0, false);
        while (!clockSet) std::this_thread::sleep_for(1ms);
        host.progress(2);
        host.setEnvMessage("Env. simulation #37/100");
        host.progress(37);
        while (!release && !host.shouldStopCalculating()) std::this_thread::sleep_for(5ms);
        return false;
    };
    begin({QStringLiteral("/home/user/data/run7.Int")});
    ASSERT_TRUE(testing::WaitUntil([&] { return controller->progressController() != nullptr; }));
    ProgressController* ctl = controller->progressController();
    // A clock on which the phase has run for two minutes at 36 % done.
    int calls = 0;
    ctl->setClock([&calls] { return calls++ == 0 ? 0.0 : 126.0; });
    clockSet = true;
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return ctl->timeLeftLabel()->text() != QStringLiteral("unknown"); }));
    ctl->window()->resize(520, ctl->window()->sizeHint().height());
    testing::WaitUntil([] { return false; }, 200);
    save(ctl->window(), "progress-window.png");
    release = true;
    ASSERT_TRUE(testing::WaitUntil([&] { return !finished.empty(); }));
}

}  // namespace
}  // namespace korvale
