#include "list/listfile.h"
#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

CWallpaperList MakeList(const std::string& file, int entries, int tileMode)
{
    CWallpaperList list;
    list.m_FileName = file;
    for (int i = 0; i < entries; ++i)
        list.Add(CWallpaperEntry("/home/u/Pictures/photo " + std::to_string(i) + ".jpg", 1920, 1080,
                                 6220800, 24, tileMode, 0, 1, 2, 0));
    return list;
}

std::vector<std::string> TempFilesIn(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (platform::ParseTempName(e->d_name))
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

} // namespace

// A save killed at any moment leaves the old file or the new one, never a
// torn one; the temporary file it leaves goes at the next start and at the
// next save of that list. TAVREL32_KILL_REPEATS and TAVREL32_KILL_ENTRIES
// make the same run longer (tools/kill-during-save.sh).
TEST(ListSaveCrash, SigkillLeavesOldOrNewAndNoStaleFile)
{
    testenv::PrivateHome home;
    const int repeats = EnvInt("TAVREL32_KILL_REPEATS", 8);
    const int entries = EnvInt("TAVREL32_KILL_ENTRIES", 20000);
    const std::string file = platform::DataDir() + "/user.wpr";
    const CWallpaperList oldList = MakeList(file, entries, 2);
    const CWallpaperList newList = MakeList(file, entries + 1, 1);
    const std::string oldText = FormatListFile(oldList);
    const std::string newText = FormatListFile(newList);

    // How long one save takes, to kill inside it.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(WriteListFile(oldList));
    const auto saveUs = std::max<long long>(
        1,
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count());

    std::mt19937 random(12345);
    int leftBehind = 0, oldSeen = 0, newSeen = 0;
    for (int i = 0; i < repeats; ++i) {
        ASSERT_TRUE(WriteListFile(oldList));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                WriteListFile(newList);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (2 * saveUs)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        const std::string now = testenv::ReadFile(file);
        ASSERT_TRUE(now == oldText || now == newText) << "kill " << i << ": a torn list";
        (now == oldText ? oldSeen : newSeen)++;
        leftBehind += !TempFilesIn(platform::DataDir()).empty();

        if (i % 2 == 0) {
            platform::RemoveStaleTempFilesAtStart();
        } else {
            ASSERT_TRUE(WriteListFile(oldList));
        }
        EXPECT_TRUE(TempFilesIn(platform::DataDir()).empty()) << "kill " << i;
    }
    std::printf("%d kills during a %d-entry save: %d old, %d new, %d left a temporary file, none "
                "left after the next start or save\n",
                repeats, entries, oldSeen, newSeen, leftBehind);
}

// A list saved by someone in its group keeps the group.
TEST(ListSaveCrash, ASaveKeepsTheFilesModeAndGroup)
{
    testenv::TempDir dir;
    CWallpaperList list = MakeList(dir.file("shared.wpr"), 3, 2);
    ASSERT_TRUE(testenv::WriteFile(list.m_FileName, "@Version=1.1\r\n"));
    gid_t group = getegid();
    if (geteuid() == 0) {
        group = 4321;
        ASSERT_EQ(chown(list.m_FileName.c_str(), 0, group), 0);
    } else {
        std::vector<gid_t> groups(64);
        const int n = getgroups(int(groups.size()), groups.data());
        for (int i = 0; i < n; ++i)
            if (groups[size_t(i)] != getegid())
                group = groups[size_t(i)];
        if (group == getegid())
            GTEST_SKIP() << "the user belongs to no second group";
        ASSERT_EQ(chown(list.m_FileName.c_str(), geteuid(), group), 0);
    }
    ASSERT_EQ(chmod(list.m_FileName.c_str(), 0640), 0);
    ASSERT_TRUE(WriteListFile(list));
    struct stat st {};
    ASSERT_EQ(stat(list.m_FileName.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testenv::ReadFile(list.m_FileName), FormatListFile(list));
}
