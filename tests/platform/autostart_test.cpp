// The login autostart entry in a private configuration folder.

#include "platform/autostart.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

TEST(Autostart, OnWritesAnEnabledEntryAndOffRemovesIt)
{
    testenv::PrivateHome home;
    const std::string path = platform::AutostartFilePath();
    EXPECT_EQ(path, std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/tavrel32.desktop");
    EXPECT_FALSE(platform::IsAutostartEnabled());

    std::string error;
    ASSERT_TRUE(platform::SetAutostart(true, "/opt/tavrel 32/bin/tavrel32", &error)) << error;
    const std::string text = testenv::ReadFile(path);
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"/opt/tavrel 32/bin/tavrel32\"\n"), std::string::npos);
    EXPECT_NE(text.find("TryExec=/opt/tavrel 32/bin/tavrel32\n"), std::string::npos);
    EXPECT_NE(text.find("X-GNOME-Autostart-enabled=true\n"), std::string::npos);
    EXPECT_TRUE(platform::IsAutostartEnabled());

    ASSERT_TRUE(platform::SetAutostart(false, "", &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(platform::IsAutostartEnabled());
    // Off again with nothing there is no failure.
    EXPECT_TRUE(platform::SetAutostart(false, "", &error));
}

TEST(Autostart, AnEntrySwitchedOffElsewhereCountsAsOff)
{
    testenv::PrivateHome home;
    ASSERT_TRUE(platform::SetAutostart(true, "/usr/bin/tavrel32"));
    const std::string path = platform::AutostartFilePath();
    for (const char* line : {"X-GNOME-Autostart-enabled=false\n", "Hidden=true\n"}) {
        std::string text = testenv::ReadFile(path);
        const size_t at = text.find("X-GNOME-Autostart-enabled=true\n");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen("X-GNOME-Autostart-enabled=true\n"), line);
        ASSERT_TRUE(testenv::WriteFile(path, text));
        EXPECT_FALSE(platform::IsAutostartEnabled()) << line;
        ASSERT_TRUE(platform::SetAutostart(true, "/usr/bin/tavrel32"));
        EXPECT_TRUE(platform::IsAutostartEnabled());
    }
}

// TryExec is a plain string value: no quoting, only the escapes of the file.
TEST(Autostart, TryExecNamesTheProgramAndTheEntryIsValid)
{
    testenv::PrivateHome home;
    const struct {
        const char* path;
        const char* line;
    } cases[] = {
        {"/usr/bin/tavrel32", "TryExec=/usr/bin/tavrel32\n"},
        {"/opt/100% $x/tavrel32", "TryExec=/opt/100% $x/tavrel32\n"},
        {"/opt/back\\slash/tavrel32", "TryExec=/opt/back\\\\slash/tavrel32\n"},
        {"/opt/tab\there/tavrel32", "TryExec=/opt/tab\\there/tavrel32\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::SetAutostart(true, c.path)) << c.path;
        const std::string path = platform::AutostartFilePath();
        EXPECT_NE(testenv::ReadFile(path).find(c.line), std::string::npos) << c.path;
        const std::string check = "desktop-file-validate '" + path + "' >&2";
        EXPECT_EQ(std::system(check.c_str()), 0) << c.path;
    }
}

TEST(Autostart, ExecArgumentQuotesAndEscapesBothLevels)
{
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/tavrel32", "/usr/bin/tavrel32"},
        {"/opt/a b/tavrel32", "\"/opt/a b/tavrel32\""},
        {"/opt/$x`y\"/t", "\"/opt/\\\\$x\\\\`y\\\\\"/t\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/t", "\"/opt/100%%/t\""},
        {"/opt/tab\there/t", "\"/opt/tab\\there/t\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ExecArgument(c.path), c.exec) << c.path;
}

} // namespace
