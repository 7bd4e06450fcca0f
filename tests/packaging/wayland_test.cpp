// The main window under a real Wayland compositor (weston, headless): it opens, draws, shows on
// the compositor's output, takes a click, and keeps its size while the compositor places it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/kit/win_test.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"
#include "tests/packaging/tool_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

static const char* const weston_path = "/usr/bin/weston";

class Wayland : public ::testing::Test {
  protected:
    pid_t weston = -1;
    std::string socket, log;

    void SetUp() override
    {
#ifdef KARU3_SANITIZED
        GTEST_SKIP() << "the compositor's client libraries are left to the plain build";
#endif
        if (access(weston_path, X_OK) != 0) GTEST_SKIP() << "weston is not installed";
        QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
        if (QDir(plugins).entryList({"libqwayland*.so"}).isEmpty())
            GTEST_SKIP() << "Qt's Wayland platform plugin is not installed (qt6-wayland)";
        socket = "karu3-wl-" + std::to_string(getpid());
        log = karu3_test_home() + "/weston.log";
        // No fading in of the screen or the window: the picture shows the colours as drawn.
        std::string config = karu3_test_home() + "/weston.ini";
        {
            std::FILE* ini = std::fopen(config.c_str(), "w");
            ASSERT_NE(ini, nullptr);
            std::fputs(
                "[shell]\nanimation=none\nstartup-animation=none\nclose-animation=none\n"
                "focus-animation=none\npanel-position=none\n",
                ini);
            std::fclose(ini);
        }
        weston = fork();
        ASSERT_GE(weston, 0);
        if (weston == 0) {
            // The window system lives as long as the process does: the compositor goes after it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            std::string s = "--socket=" + socket, c = "--config=" + config;
            execl(weston_path, "weston", "--backend=headless-backend.so", "--use-pixman",
                  "--shell=desktop-shell.so", "--idle-time=0", "--width=1024", "--height=768",
                  "--debug", s.c_str(), c.c_str(), (char*)nullptr);
            _exit(127);
        }
        std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + socket;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(path)) {
            int status;
            if (waitpid(weston, &status, WNOHANG) == weston) {
                weston = -1;
                GTEST_SKIP() << "weston cannot start here:\n" << read_file(log);
            }
            if (std::chrono::steady_clock::now() > until)
                GTEST_SKIP() << "weston made no socket in 10 s:\n" << read_file(log);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
    }

    // The compositor's output as a picture, through its screenshot protocol.
    QImage output()
    {
        std::string dir = karu3_test_home() + "/shots";
        fs::remove_all(dir);
        fs::create_directories(dir);
        ToolRun r = run_tool({"/usr/bin/weston-screenshooter"}, env_with({}), dir, 10000);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        for (const auto& e : fs::directory_iterator(dir))
            return QImage(QString::fromStdString(e.path().string()))
                .convertToFormat(QImage::Format_RGB32);
        return QImage();
    }
};

static long count(const QImage& img, uint32_t rgb)
{
    long n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == rgb;
    return n;
}

TEST_F(Wayland, WindowOpensDrawsOnTheOutputAndTakesAClick)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    // The size is the program's; where the window goes is the compositor's.
    ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, 300, 200, 480, 320, SWP_MOVE | SWP_SIZE));
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    EXPECT_TRUE(WinIsWindowVisible(hwnd_frame));
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(hwnd_frame, &swp));
    EXPECT_EQ(swp.cx, 480);
    EXPECT_EQ(swp.cy, 320);
    // Drawn once the compositor has shown the window and the chart has been painted into it.
    long drawn = 0;
    app.pump_until([&] { return (drawn = app.count_color(BIG)) > 500; }, 5000);
    ASSERT_GT(drawn, 500);

    if (access("/usr/bin/weston-screenshooter", X_OK) == 0) {
        // The chart as the compositor shows it: the big slice's colour, about as often. The
        // compositor takes the frame in its own time.
        long shown = 0;
        for (int tries = 0; tries < 10 && shown <= drawn * 9 / 10; ++tries) {
            app.pump_until([] { return false; }, 200);
            QImage shot = output();
            ASSERT_FALSE(shot.isNull());
            shown = count(shot, BIG);
        }
        EXPECT_GT(shown, drawn * 9 / 10) << "of " << drawn;
    }

    POINTL p;
    ASSERT_GT(app.count_color(BIG, &p), 0);
    ASSERT_TRUE(win_test_click(hwnd_client, p.x, p.y, 1));
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    WinPostMsg(hwnd_client, WM_CLOSE, MPVOID, MPVOID);
    EXPECT_EQ(app.finish(), 0);
}
