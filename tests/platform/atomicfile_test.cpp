#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <iterator>
#include <string>

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void Age(const std::string& path, int seconds)
{
    const timespec times[2] = {{std::time(nullptr) - seconds, 0},
                               {std::time(nullptr) - seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

pid_t DeadPid()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

// Which leftovers the clean-up at start removes: ours whose writer is gone
// at once, ours of a live process only when old, nothing that is held
// under a lock, and nothing of another name.
TEST(StaleTempFiles, OnlyFilesNobodyHoldsGo)
{
    testenv::PrivateHome home;
    const std::string data = platform::DataDir();
    const std::string dead = std::to_string(DeadPid());
    const pid_t sleeper = fork();
    if (sleeper == 0) {
        pause();
        _exit(0);
    }
    const std::string live = std::to_string(sleeper);

    struct Case {
        std::string name;
        int ageSeconds;
        bool removed;
    } cases[] = {
        {".user.wpr.tavrel32-" + dead + "-0123abcd.tmp", 0, true},
        {".tvrel$$$.bmp.tavrel32-" + live + "-0123abcd.tmp", 0, false},
        {".tvrel$$$.bmp.tavrel32-" + live + "-89abcdef.tmp", 600, true},
        {".user.wpr.tavrel32-" + dead + "-0123abc.tmp", 600, false}, // not our name
        {"user.wpr", 600, false},
        // An older version's leftovers, known by their contents too.
        {".tvrel-Ab12Cd", 600, true},
        {".tvrel-Ab12Ce", 0, false},
        {"settings.reg.Xy34Zw", 600, true},
        {"settings.reg.Ab12Cd", 600, false}, // the user's notes
        {"settings.reg.backup", 600, false}, // the user's copy
    };
    const std::string contents[] = {"x",          "x",
                                    "x",          "x",
                                    "x",          "BM....",
                                    "BM....",     "; Tavrel 32 settings. Kept by the program",
                                    "; my notes", "; Tavrel 32 settings. Kept by the program"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(testenv::WriteFile(data + "/" + cases[i].name, contents[i]));
        Age(data + "/" + cases[i].name, cases[i].ageSeconds);
    }
    // A save in progress: an old name of a dead process, but held.
    const std::string held = data + "/.other.wpr.tavrel32-" + dead + "-00000000.tmp";
    ASSERT_TRUE(testenv::WriteFile(held, "x"));
    Age(held, 600);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(held.c_str(), O_RDONLY);
        flock(fd, LOCK_EX);
        (void)!write(fds[1], "k", 1);
        pause();
        _exit(0);
    }
    char k;
    ASSERT_EQ(read(fds[0], &k, 1), 1);

    platform::RemoveStaleTempFilesAtStart();
    for (const Case& c : cases)
        EXPECT_EQ(Exists(data + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(Exists(held));

    kill(holder, SIGKILL);
    kill(sleeper, SIGKILL);
    waitpid(holder, nullptr, 0);
    waitpid(sleeper, nullptr, 0);
    EXPECT_EQ(platform::RemoveStaleTempFiles(data, "other.wpr"), 1);
    close(fds[0]);
    close(fds[1]);
}

TEST(StaleTempFiles, TempNamesAreRecognised)
{
    std::string target;
    long pid = 0;
    EXPECT_TRUE(platform::ParseTempName(".my list.wpr.tavrel32-42-deadbeef.tmp", &target, &pid));
    EXPECT_EQ(target, "my list.wpr");
    EXPECT_EQ(pid, 42);
    for (const char* other :
         {"my.wpr.tavrel32-42-deadbeef.tmp", ".x.tavrel32--deadbeef.tmp",
          ".x.tavrel32-42-DEADBEEF.tmp", ".x.tavrel32-42-deadbeef", ".tavrel32-42-deadbeef.tmp"})
        EXPECT_FALSE(platform::ParseTempName(other)) << other;
}
