// The real program on a real X server: the end of the display is the end of
// the session, and a burst of remote commands meets a window that is busy
// changing the wallpaper.

#include "app/appsettings.h"
#include "list/listfile.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "testenv.h"
#include "xserver.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kProgram = std::string(TAVREL32_BINARY_DIR) + "/tavrel32";

class ProgramOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (x.Display().empty())
            GTEST_SKIP() << "Xvfb could not be started";
        x.Export();
        setenv("TAVREL32_DESKTOP", "x11root", 1);
        setenv("TAVREL32_HOTKEYS", "none", 1);
        setenv("TAVREL32_DESKTOP_ICONS", "none", 1);
        CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
        key.WriteDword("ExitConfirmation", 0);
        // The random rotation marks what it showed: every change modifies the list.
        key.WriteDword("InSequence", 0);
        key.WriteDword("ChangeAtStartup", 0);
        key.Flush();
        for (const char* name : {"red", "green", "blue"}) {
            const std::string path = home.path() + "/" + name + ".bmp";
            testenv::WriteFile(
                path, testenv::Bmp24(640, 480, [name](int, int) {
                    return name[0] == 'r' ? 0xff0000u : name[0] == 'g' ? 0x00ff00u : 0x0000ffu;
                }));
            m_List.Add(CWallpaperEntry(path, 640, 480, 921654, 24, 2, 0, 1, kImageTypeBmp, 0));
        }
        m_List.m_FileName = home.path() + "/colours.wpr";
        ASSERT_TRUE(WriteListFile(m_List));
    }
    void TearDown() override
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        unsetenv("TAVREL32_DESKTOP");
        unsetenv("TAVREL32_HOTKEYS");
        unsetenv("TAVREL32_DESKTOP_ICONS");
    }

    void StartProgram()
    {
        m_Pid = testenv::StartProcess({kProgram, m_List.m_FileName}, true);
        ASSERT_GT(m_Pid, 0);
        ASSERT_TRUE(testenv::WaitUntil(
            [&] {
                return testenv::RunCommand({kProgram, "--resume"}) == 0;
            },
            15000));
    }
    // The program's exit status, or -1 when it has not ended within ms.
    int EndsWithin(int ms)
    {
        int status = 0;
        const bool ended =
            testenv::WaitUntil([&] { return waitpid(m_Pid, &status, WNOHANG) == m_Pid; }, ms);
        if (!ended)
            return -1;
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    testenv::PrivateHome home;
    testenv::XServer x{testenv::XServer::Options{.width = 640, .height = 480}};
    CWallpaperList m_List;
    pid_t m_Pid = -1;
};

// The X server goes away under a program whose named list was modified:
// the list and the settings are saved as at the end of a session, and the
// socket does not stay behind.
TEST_F(ProgramOnX, TheEndOfTheDisplaySavesTheListAndTheSettingsAndRemovesTheSocket)
{
    const std::string socket =
        QFile::encodeName(platform::SingleInstance().socketPath()).toStdString();
    StartProgram();
    ASSERT_TRUE(std::filesystem::exists(socket)) << socket;
    const std::string before = testenv::ReadFile(m_List.m_FileName);
    ASSERT_EQ(testenv::RunCommand({kProgram, "--next"}), 0);
    // Once the change has run, the window answers again.
    ASSERT_EQ(testenv::RunCommand({kProgram, "--resume"}), 0);
    EXPECT_EQ(testenv::ReadFile(m_List.m_FileName), before) << "saved only at the end";

    x.Kill();
    EXPECT_GE(EndsWithin(5000), 0);
    EXPECT_NE(testenv::ReadFile(m_List.m_FileName), before);
    CWallpaperList saved;
    ASSERT_EQ(ReadListFile(saved, m_List.m_FileName, true), ListReadResult::Read);
    ASSERT_EQ(saved.GetCount(), 3);
    int shown = 0;
    for (const CWallpaperEntry& e : saved)
        shown += e.m_Shown;
    EXPECT_EQ(shown, 1);
    std::string dataFile;
    EXPECT_TRUE(
        CRegistryKey(HKEY_CURRENT_USER, kProgramKey, false).ReadString("DataFile", dataFile));
    EXPECT_EQ(dataFile, m_List.m_FileName);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// 300 --next started at once while each change the program makes takes its
// time: every one is answered. The figure is recorded with the result.
TEST_F(ProgramOnX, ThreeHundredNextsAtOnceAllReachABusyProgram)
{
    StartProgram();
    constexpr int kStarts = 300;
    const std::string errors = home.path() + "/next-stderr.txt";
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    char* argv[] = {const_cast<char*>(kProgram.c_str()), const_cast<char*>("--next"), nullptr};
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (int i = 0; i < kStarts; ++i) {
        pid_t pid = -1;
        if (posix_spawn(&pid, kProgram.c_str(), &quiet, nullptr, argv, environ) == 0)
            pids.push_back(pid);
    }
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(int(pids.size()), kStarts);
    int succeeded = 0;
    for (const pid_t pid : pids) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ++succeeded;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    RecordProperty("succeeded", succeeded);
    RecordProperty("ms_for_all", int(ms));
    std::printf("%d of %d --next succeeded, all done in %lld ms\n", succeeded, kStarts,
                static_cast<long long>(ms));
    EXPECT_EQ(succeeded, kStarts) << testenv::ReadFile(errors).substr(0, 400);
    EXPECT_EQ(EndsWithin(0), -1) << "still running";
}

} // namespace
