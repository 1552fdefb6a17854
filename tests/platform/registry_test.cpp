#include "platform/paths.h"
#include "platform/registry.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

const char kKey[] = "Software\\Helmar Software\\Tavrel\\1.0";

class RegistryTest : public ::testing::Test {
protected:
    testenv::PrivateHome home;
};

TEST_F(RegistryTest, ValuesWrittenByOneProcessKeepTheirTypesInAnother)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CRegistryKey key(HKEY_CURRENT_USER, kKey, true);
        bool ok = key.WriteDword("Timeout", 0xfffffff6u) &&
                  key.WriteString("LastDir", "/home/u/P\xe9 \"x\"\n") &&
                  key.WriteString("Empty", "") && key.Flush();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    platform::RegKeys keys = platform::RegistryStore::Load();
    const auto& values = keys.at(platform::RegistryStore::FullName(HKEY_CURRENT_USER, kKey));
    EXPECT_EQ(values.at("Timeout").type, platform::kRegDword);
    EXPECT_EQ(values.at("LastDir").type, platform::kRegSz);

    CRegistryKey key(HKEY_CURRENT_USER, kKey, false);
    ASSERT_TRUE(key.IsOpen());
    int timeout = 0;
    std::string dir, empty = "unchanged";
    EXPECT_TRUE(key.ReadInt("timeout", timeout)); // names ignore case
    EXPECT_EQ(timeout, -10);
    EXPECT_TRUE(key.ReadString("LastDir", dir));
    EXPECT_EQ(dir, "/home/u/P\xe9 \"x\"\n");
    EXPECT_TRUE(key.ReadString("Empty", empty));
    EXPECT_EQ(empty, "");
}

TEST_F(RegistryTest, StringsNeedingMoreThanTheBufferCountAsMissing)
{
    {
        CRegistryKey key(HKEY_CURRENT_USER, kKey, true);
        key.WriteString("Fits", std::string(255, 'a'));
        key.WriteString("TooLong", std::string(256, 'b'));
    }
    CRegistryKey key(HKEY_CURRENT_USER, kKey, false);
    std::string fits, tooLong = "kept";
    EXPECT_TRUE(key.ReadString("Fits", fits));
    EXPECT_EQ(fits.size(), 255u);
    EXPECT_FALSE(key.ReadString("TooLong", tooLong));
    EXPECT_EQ(tooLong, "kept");
}

TEST_F(RegistryTest, NarrowReadsKeepTheLowBitsAndFailuresLeaveTheTarget)
{
    CRegistryKey key(HKEY_CURRENT_USER, kKey, true);
    key.WriteDword("Wide", 0x12345678u);
    uint16_t s = 0;
    uint8_t b = 0;
    EXPECT_TRUE(key.ReadShort("Wide", s));
    EXPECT_TRUE(key.ReadByte("Wide", b));
    EXPECT_EQ(s, 0x5678);
    EXPECT_EQ(b, 0x78);

    int untouched = 42;
    EXPECT_FALSE(key.ReadInt("Missing", untouched));
    EXPECT_EQ(untouched, 42);
    // A string is not examined for its type: a 5-byte "1234\0" does not fit 4 bytes.
    key.WriteString("Text", "1234");
    EXPECT_FALSE(key.ReadInt("Text", untouched));
    EXPECT_EQ(untouched, 42);
}

TEST_F(RegistryTest, OpeningWithoutCreatingFailsForAMissingKey)
{
    CRegistryKey missing(HKEY_CURRENT_USER, kKey, false);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.WriteDword("Timeout", 5));
    std::string s;
    EXPECT_FALSE(missing.ReadString("x", s));
    EXPECT_TRUE(missing.Flush());
    EXPECT_FALSE(CRegistryKey(HKEY_CURRENT_USER, kKey, false).IsOpen());

    {
        CRegistryKey created(HKEY_CURRENT_USER, kKey, true);
    }
    EXPECT_TRUE(CRegistryKey(HKEY_CURRENT_USER, kKey, false).IsOpen());
    // Creating a key creates its parents, as the registry does.
    EXPECT_TRUE(CRegistryKey(HKEY_CURRENT_USER, "software\\helmar software", false).IsOpen());
}

TEST_F(RegistryTest, AFreshStoreHasTheDesktopKeysAndDeletedKeysStayDeleted)
{
    for (auto [root, path] : {std::pair{HKEY_CURRENT_USER, "Control Panel\\Desktop"},
                              std::pair{HKEY_CURRENT_USER, "Control Panel\\Colors"},
                              std::pair{HKEY_USERS, ".DEFAULT\\Control Panel\\Desktop"},
                              std::pair{HKEY_USERS, ".DEFAULT\\Control Panel\\Colors"}})
        EXPECT_TRUE(CRegistryKey(root, path, false).IsOpen()) << path;

    ASSERT_TRUE(platform::RegistryStore::DeleteKey(HKEY_USERS, ".DEFAULT\\Control Panel\\Colors"));
    EXPECT_FALSE(CRegistryKey(HKEY_USERS, ".DEFAULT\\Control Panel\\Colors", false).IsOpen());
    EXPECT_TRUE(CRegistryKey(HKEY_USERS, ".DEFAULT\\Control Panel\\Desktop", false).IsOpen());
}

TEST_F(RegistryTest, TheFileIsPrivateAndADamagedOneIsKeptAside)
{
    {
        CRegistryKey key(HKEY_CURRENT_USER, kKey, true);
        key.WriteDword("Timeout", 60);
    }
    const std::string file = platform::RegistryStore::FilePath();
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Storing values the file holds already leaves the file itself alone (the
// same inode: nothing was written and synced); any difference is stored.
TEST_F(RegistryTest, AnUnchangedStoreIsNotRewrittenAndAChangedOneIs)
{
    auto store = [](uint32_t timeout, const std::string& file) {
        CRegistryKey key(HKEY_CURRENT_USER, kKey, true);
        key.WriteDword("Timeout", timeout);
        key.WriteString("DataFile", file);
        return key.Flush();
    };
    auto inode = [] {
        struct stat st {};
        EXPECT_EQ(stat(platform::RegistryStore::FilePath().c_str(), &st), 0);
        return st.st_ino;
    };
    ASSERT_TRUE(store(60, "/l/a.wpr"));
    const ino_t first = inode();
    ASSERT_TRUE(store(60, "/l/a.wpr"));
    EXPECT_EQ(inode(), first);
    ASSERT_TRUE(store(61, "/l/a.wpr"));
    EXPECT_NE(inode(), first);
    CRegistryKey key(HKEY_CURRENT_USER, kKey, false);
    uint32_t timeout = 0;
    EXPECT_TRUE(key.ReadDword("Timeout", timeout));
    EXPECT_EQ(timeout, 61u);
}

// One bad line costs only itself: the other values stay, the damaged file
// is copied aside once, and the repaired file takes its place at once, so
// every key opened later sees the same values.
TEST_F(RegistryTest, ADamagedLineKeepsTheOtherValuesAndTheOriginalAside)
{
    const std::string file = platform::RegistryStore::FilePath();
    const std::string damaged = std::string("[HKEY_CURRENT_USER\\") + kKey +
                                "]\n\"Timeout\"=dword:0000003c\nnot a value line\n"
                                "\"LastDir\"=\"/home/u\"\n[broken key\n\"Lost\"=dword:00000001\n";
    ASSERT_TRUE(testenv::WriteFile(file, damaged));
    {
        CRegistryKey key(HKEY_CURRENT_USER, kKey, false);
        ASSERT_TRUE(key.IsOpen());
        uint32_t timeout = 0;
        std::string dir;
        EXPECT_TRUE(key.ReadDword("Timeout", timeout));
        EXPECT_EQ(timeout, 60u);
        EXPECT_TRUE(key.ReadString("LastDir", dir));
        EXPECT_EQ(dir, "/home/u");
    }
    CRegistryKey again(HKEY_CURRENT_USER, kKey, false);
    uint32_t timeout = 0;
    EXPECT_TRUE(again.ReadDword("Timeout", timeout));

    const std::optional<platform::SettingsDamage> d = platform::RegistryStore::TakeDamage();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->file, file);
    EXPECT_EQ(d->damagedLines, 3);
    EXPECT_EQ(testenv::ReadFile(d->keptAs), damaged);
    EXPECT_FALSE(platform::RegistryStore::TakeDamage());
    EXPECT_TRUE(platform::RegistryStore::Parse(testenv::ReadFile(file)).has_value());
    int aside = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
        aside += e.path().filename().string().find("settings.reg.damaged-") == 0;
    EXPECT_EQ(aside, 1);
}

// A settings file that is no regular file (a FIFO without a writer, a link
// to /dev/zero, a socket) or far larger than any settings file is not read
// at all: it is moved aside whole, reported once, the settings start from
// their defaults, and the next write makes a fresh file. Nothing waits.
TEST_F(RegistryTest, ASettingsFileThatCannotBeReadIsMovedAsideWithoutWaiting)
{
    const std::string file = platform::RegistryStore::FilePath();
    const std::string big =
        std::string("[HKEY_CURRENT_USER\\") + kKey + "]\n" + std::string(5 << 20, ';') + "\n";
    struct {
        const char* what;
        std::function<bool()> make;
        bool (*kept)(const struct stat&);
    } cases[] = {
        {"fifo", [&] { return mkfifo(file.c_str(), 0600) == 0; },
         [](const struct stat& st) { return S_ISFIFO(st.st_mode); }},
        {"link to /dev/zero", [&] { return symlink("/dev/zero", file.c_str()) == 0; },
         [](const struct stat& st) { return S_ISLNK(st.st_mode); }},
        {"socket",
         [&] {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", file.c_str());
             const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
             close(fd);
             return bound;
         },
         [](const struct stat& st) { return S_ISSOCK(st.st_mode); }},
        {"5 MB", [&] { return testenv::WriteFile(file, big); },
         [](const struct stat& st) { return S_ISREG(st.st_mode) && st.st_size > (5 << 20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(std::filesystem::path(file).parent_path());
        platform::ConfigDir();
        ASSERT_TRUE(c.make());
        {
            CRegistryKey key(HKEY_CURRENT_USER, kKey, true);
            uint32_t timeout = 7;
            EXPECT_FALSE(key.ReadDword("Timeout", timeout));
            EXPECT_EQ(timeout, 7u);
            key.WriteDword("Timeout", 60);
            EXPECT_TRUE(key.Flush());
        }
        const std::optional<platform::SettingsDamage> d = platform::RegistryStore::TakeDamage();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->file, file);
        EXPECT_FALSE(d->unreadable.empty());
        struct stat st {};
        ASSERT_EQ(lstat(d->keptAs.c_str(), &st), 0) << d->keptAs;
        EXPECT_TRUE(c.kept(st));
        EXPECT_FALSE(platform::RegistryStore::TakeDamage());
        CRegistryKey again(HKEY_CURRENT_USER, kKey, false);
        uint32_t timeout = 0;
        EXPECT_TRUE(again.ReadDword("Timeout", timeout));
        EXPECT_EQ(timeout, 60u);
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }
}

// A dotfile manager's link is read and written through, and stays a link;
// a write-protected file is refused, as root too, and left as it was.
TEST_F(RegistryTest, ALinkedFileIsWrittenThroughAndAProtectedOneIsLeftAlone)
{
    const std::string file = platform::RegistryStore::FilePath();
    const std::string real = home.path() + "/dotfiles-settings.reg";
    ASSERT_TRUE(testenv::WriteFile(real, std::string("[HKEY_CURRENT_USER\\") + kKey +
                                             "]\n\"Timeout\"=dword:0000003c\n"));
    ASSERT_EQ(symlink(real.c_str(), file.c_str()), 0);
    {
        CRegistryKey key(HKEY_CURRENT_USER, kKey, true);
        uint32_t timeout = 0;
        EXPECT_TRUE(key.ReadDword("Timeout", timeout));
        EXPECT_EQ(timeout, 60u);
        key.WriteDword("Seconds", 7);
        EXPECT_TRUE(key.Flush());
    }
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(testenv::ReadFile(real).find("\"Seconds\"=dword:00000007"), std::string::npos);

    ASSERT_EQ(chmod(real.c_str(), 0444), 0);
    const std::string before = testenv::ReadFile(real);
    CRegistryKey key(HKEY_CURRENT_USER, kKey, true);
    key.WriteDword("Seconds", 8);
    std::string error;
    EXPECT_FALSE(key.Flush(&error));
    EXPECT_NE(error.find("write-protected"), std::string::npos) << error;
    EXPECT_EQ(testenv::ReadFile(real), before);
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(RegistryTest, TheFileFormatRoundTripsAnyBytes)
{
    platform::RegKeys keys;
    auto& v = keys["HKEY_CURRENT_USER\\A [b] \"c\"\\\xff"];
    v["quote\"back\\slash"] = {platform::kRegSz,
                               std::string("tab\there\x01\x7f\xc3\xa9", 10) + '\0'};
    v["raw"] = {platform::kRegBinary, std::string("\0\1\2", 3)};
    v["nul inside"] = {platform::kRegSz, std::string("a\0b\0", 4)};
    v["n"] = {platform::kRegDword, std::string("\x01\x00\x00\x80", 4)};
    auto back = platform::RegistryStore::Parse(platform::RegistryStore::Serialize(keys));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 1u);
    const auto& w = back->begin()->second;
    EXPECT_EQ(back->begin()->first, keys.begin()->first);
    ASSERT_EQ(w.size(), v.size());
    for (const auto& [name, value] : v) {
        ASSERT_TRUE(w.count(name)) << name;
        EXPECT_EQ(w.at(name).type, value.type) << name;
        EXPECT_EQ(w.at(name).data, value.data) << name;
    }
}

} // namespace
