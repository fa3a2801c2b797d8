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
    // Datasets as the command line or a drop would list them.
    const std::string example = std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int";
    controller->openFiles({QString::fromStdString(example)});
    SettingsWindow* w = controller->mainWindow();
    w->resize(780, 620);
    w->findChild<QTabWidget*>(QStringLiteral("settingsTabs"))->setCurrentIndex(1);
    testing::WaitUntil([] { return false; }, 200);
    save(w, "settings-window.png");
}

TEST_F(Screenshots, RunningProgressWindow) {
    // A clock on which the dataset took 3.2 s to reach its simulations and
    // 36 of 100 took 3.4 s each.
    std::atomic<double> now{0};
    controller->progressFeedForTests().setClock([&now] { return now.load(); });
    std::atomic<bool> sent{false}, release{false};
    engine.body = [&](Host& host, const std::vector<std::string>&, const std::string&) {
        host.setupProgress("Reading data file: /home/user/data/run7.Int", nullptr, nullptr, nullptr,
                           -1, -1, -1, -1, true);
        now = 3.2;
        host.setupProgress("Making and reducing IC simulations...", " ", "Preparing for Envelopes",
                           "Calculating Envelope Simulations", -1, 1, 100, 0, false);
        host.setEnvMessage("Env. simulation #1/100");
        now = 3.2 + 36 * 3.4;
        host.setEnvMessage("Env. simulation #37/100. (ETC:00:03:34)");
        host.setProgTitle("Computing Statistics...");
        host.setupProgress("Calculating L, PCF, MCF...", nullptr, nullptr, nullptr, -1, 0, 1200, 0,
                           false);
        host.progress(700);
        now = 3.2 + 36 * 3.4 + 1.4;
        sent = true;
        while (!release && !host.shouldStopCalculating()) std::this_thread::sleep_for(5ms);
        return false;
    };
    // A file that exists (the list takes no other); the engine above reads none.
    begin({QString::fromStdString(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int")});
    ASSERT_TRUE(testing::WaitUntil([&] { return controller->progressController() != nullptr; }));
    ProgressController* ctl = controller->progressController();
    ASSERT_TRUE(testing::WaitUntil([&] { return sent.load(); }));
    ctl->refresh();
    ctl->window()->resize(520, ctl->window()->sizeHint().height());
    testing::WaitUntil([] { return false; }, 200);
    save(ctl->window(), "progress-window.png");
    release = true;
    ASSERT_TRUE(testing::WaitUntil([&] { return !finished.empty(); }));
}

}  // namespace
}  // namespace korvale
