// The real program on a private X server: Scan Disks over a folder that
// holds a FIFO, a socket and a link to /dev/zero with picture names, and
// enough pictures to keep the probing busy; SIGTERM during that scan ends
// the program as it would anywhere else.

#include "list/imagefixtures.h"
#include "platform/registry.h"
#include "scan/scanroots.h"
#include "testenv.h"
#include "xserver.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProgram = std::string(TAVREL32_BINARY_DIR) + "/tavrel32";

// The number of threads of a process, 0 when it is gone.
int ThreadsOf(pid_t pid)
{
    const std::string status = testenv::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("\nThreads:");
    return at == std::string::npos ? 0 : std::atoi(status.c_str() + at + 10);
}

bool WindowShown(const std::string& name)
{
    return testenv::RunCommand({"xdotool", "search", "--onlyvisible", "--name", name}) == 0;
}

TEST(ScanDisksProgram, SigtermDuringAScanOverPipesAndDevicesEndsTheProgram)
{
    if (access(kProgram.c_str(), X_OK) != 0)
        GTEST_SKIP() << "the program was not built";
    testenv::PrivateHome home;
    testenv::XServer::Options o;
    o.width = 800;
    o.height = 600;
    o.windowManager = true;
    testenv::XServer server(o);
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    server.Export();
    setenv("TAVREL32_DESKTOP", "x11root", 1);

    testenv::TempDir tree;
    testenv::WriteFile(tree.file("real.bmp"), fixtures::BmpHeader(4, 2, 24, 78));
    ASSERT_EQ(mkfifo(tree.file("pipe.bmp").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tree.file("zero.bmp"));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = tree.file("sock.jpg");
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Each name a whole picture to decode: seconds of probing in all.
    fs::create_directories(tree.file("busy"));
    testenv::WriteFile(tree.file("big.png"), fixtures::PalettePng(3000, 3000, 8));
    for (int i = 0; i < 1500; ++i)
        fs::create_hard_link(tree.file("big.png"),
                             tree.file("busy/p" + std::to_string(i) + ".png"));

    {
        CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
        key.WriteDword("StartMinimized", 0);
        key.WriteDword("ChangeAtStartup", 0);
        key.WriteDword("ExitConfirmation", 0);
        key.WriteString(ScanDirValueName("/"), tree.path());
        key.WriteString("SelectedScanDrives", EncodeTickedRoots({"/"}));
        ASSERT_TRUE(key.Flush());
    }

    const pid_t program = testenv::StartProcess({kProgram});
    ASSERT_GT(program, 0);
    int status = -1;
    const auto ended = [&] { return waitpid(program, &status, WNOHANG) == program; };
    const auto cleanUp = [&] {
        if (status == -1 && !ended()) {
            kill(program, SIGKILL);
            waitpid(program, &status, 0);
        }
        close(sock);
        unsetenv("TAVREL32_DESKTOP");
    };

    ASSERT_TRUE(testenv::WaitUntil([] { return WindowShown(" - Tavrel 32$"); }, 15000))
        << (cleanUp(), "no main window");
    testenv::RunCommand(
        {"xdotool", "search", "--name", " - Tavrel 32$", "windowactivate", "--sync"});
    testenv::RunCommand({"xdotool", "key", "--clearmodifiers", "alt+f", "c"});
    ASSERT_TRUE(testenv::WaitUntil([] { return WindowShown("^Scan Disks$"); }, 10000))
        << (cleanUp(), "no Scan Disks");
    std::this_thread::sleep_for(300ms);
    const int before = ThreadsOf(program);
    testenv::RunCommand({"xdotool", "key", "--clearmodifiers", "alt+s"});
    // The walk runs on a thread of its own.
    ASSERT_TRUE(testenv::WaitUntil([&] { return ThreadsOf(program) > before; }, 10000))
        << (cleanUp(), "the scan did not start");
    std::this_thread::sleep_for(500ms);
    ASSERT_FALSE(ended()) << "the program ended by itself";

    const auto sent = std::chrono::steady_clock::now();
    kill(program, SIGTERM);
    const bool endedInTime = testenv::WaitUntil(ended, 3000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - sent);
    EXPECT_TRUE(endedInTime) << "still running " << took.count() << " ms after SIGTERM";
    RecordProperty("sigterm_to_exit_ms", int(took.count()));
    cleanUp();
    if (endedInTime) {
        EXPECT_TRUE(WIFEXITED(status)) << status;
        // It ended through its own end, the scan stopped, and not by the
        // last resort that cuts a stuck end short (which leaves the
        // program's socket behind).
        for (const auto& e : fs::directory_iterator(home.path() + "/runtime"))
            EXPECT_NE(e.path().extension(), ".socket") << e.path() << " is left behind";
    }
}

} // namespace
