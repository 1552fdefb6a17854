#include "platform/trash.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

TEST(Trash, PathKeyIsPercentEncoded)
{
    EXPECT_EQ(platform::TrashPathEncode("/home/u/My Pictures/100%_a-b.~c.bmp"),
              "/home/u/My%20Pictures/100%25_a-b.~c.bmp");
    EXPECT_EQ(platform::TrashPathEncode("/x/\xe9t\xc3\xa9#?.png"), "/x/%E9t%C3%A9%23%3F.png");
}

TEST(Trash, MovesTheFileAndRecordsWhereItCameFrom)
{
    testenv::PrivateHome home;
    const std::string dir = home.path() + "/pics 100%";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string trash = home.path() + "/data/Trash";
    EXPECT_EQ(platform::HomeTrashDir(), trash);

    // Two files of one name from different folders, and one with no extension.
    ASSERT_TRUE(testenv::WriteFile(dir + "/sea.bmp", "one"));
    ASSERT_TRUE(testenv::WriteFile(home.path() + "/sea.bmp", "two"));
    ASSERT_TRUE(testenv::WriteFile(dir + "/README", "three"));
    std::string error;
    ASSERT_TRUE(platform::MoveToTrash(dir + "/sea.bmp", &error)) << error;
    ASSERT_TRUE(platform::MoveToTrash(home.path() + "/sea.bmp", &error)) << error;
    ASSERT_TRUE(platform::MoveToTrash(dir + "/README", &error)) << error;

    EXPECT_FALSE(Exists(dir + "/sea.bmp"));
    EXPECT_EQ(testenv::ReadFile(trash + "/files/sea.bmp"), "one");
    EXPECT_EQ(testenv::ReadFile(trash + "/files/sea.2.bmp"), "two");
    EXPECT_EQ(testenv::ReadFile(trash + "/files/README"), "three");

    const std::string info = testenv::ReadFile(trash + "/info/sea.bmp.trashinfo");
    const std::regex form("\\[Trash Info\\]\nPath=(.*)\nDeletionDate="
                          "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m, form)) << info;
    EXPECT_EQ(m[1].str(), platform::TrashPathEncode(dir + "/sea.bmp"));
    EXPECT_NE(m[1].str().find("pics%20100%25/sea.bmp"), std::string::npos);
    const std::string info2 = testenv::ReadFile(trash + "/info/sea.2.bmp.trashinfo");
    EXPECT_NE(info2.find("Path=" + platform::TrashPathEncode(home.path() + "/sea.bmp") + "\n"),
              std::string::npos);

    struct stat st {};
    ASSERT_EQ(stat((trash + "/info").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Trash, FailureLeavesTheFileAndNoTrashEntry)
{
    testenv::PrivateHome home;
    const std::string trash = home.path() + "/data/Trash";
    std::string error;
    EXPECT_FALSE(platform::MoveToTrash(home.path() + "/gone.bmp", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    // A trash on another file system than the file: /dev/shm is a tmpfs of
    // its own wherever it exists.
    ASSERT_TRUE(testenv::WriteFile(home.path() + "/a.bmp", "a"));
    const std::string shm = "/dev/shm/tavrel32-trash-" + std::to_string(getpid());
    struct stat a {
    }, b{};
    if (mkdir(shm.c_str(), 0700) != 0 || stat(shm.c_str(), &a) != 0 ||
        stat(home.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        rmdir(shm.c_str());
        GTEST_SKIP() << "no second file system to put the trash on";
    }
    setenv("XDG_DATA_HOME", shm.c_str(), 1);
    EXPECT_FALSE(platform::MoveToTrash(home.path() + "/a.bmp", &error));
    EXPECT_NE(error.find("another file system"), std::string::npos) << error;
    EXPECT_TRUE(Exists(home.path() + "/a.bmp"));
    EXPECT_FALSE(Exists(shm + "/Trash/info/a.bmp.trashinfo"));
    std::filesystem::remove_all(shm);
}

} // namespace
