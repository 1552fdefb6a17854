/*
 * Tests how the arguments are sorted into switches, actions, one list path and ignored words, and
 * how a relative list path is joined to a folder. ParseCommandLine and AbsoluteListPath work on
 * plain strings, while HasToolkitOptions looks through an argv array for options that belong to
 * the toolkit.
 */
#include "app/changeandexit.h"
#include "app/commandline.h"

#include <gtest/gtest.h>

// "/Max" counts as the M switch because nothing after the M is looked at. An unknown letter and a
// lone "-" set no flag, and they do not become the list path either.
TEST(CommandLine, OnlyTheSecondCharacterOfASwitchCountsWithoutRegardToCase)
{
    struct Case {
        std::vector<std::string> args;
        bool m, n, x;
    };
    const Case cases[] = {
        {{"/n"}, false, true, false},       {{"-x"}, false, false, true},
        {{"/Max"}, true, false, false},     {{"-M", "/N", "/X"}, true, true, true},
        {{"/q", "-"}, false, false, false},
    };
    for (const Case& c : cases) {
        CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.clearOwnerDrawnMenu, c.m) << c.args[0];
        EXPECT_EQ(cl.changeAndExit, c.n) << c.args[0];
        EXPECT_EQ(cl.showAdvancedOptions, c.x) << c.args[0];
        EXPECT_EQ(cl.listPath, "");
    }
}

TEST(CommandLine, TheFirstListArgumentIsTakenAndAbsolutePathsAreNotSwitches)
{
    CommandLine cl = ParseCommandLine({"/home/u/first.wpr", "/n", "second.wpr"});
    EXPECT_EQ(cl.listPath, "/home/u/first.wpr");
    EXPECT_TRUE(cl.changeAndExit);
    ASSERT_EQ(cl.ignored.size(), 1u);
    EXPECT_EQ(cl.ignored[0], "second.wpr");

    // An existing file at the root is a path, not a switch.
    EXPECT_EQ(ParseCommandLine({"/tmp"}).listPath, "/tmp");
    EXPECT_EQ(ParseCommandLine({"--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(ParseCommandLine({"--version", "x.wpr"}).action, CommandLine::Action::Version);
}

// The join works on the text alone: a leading "./" is dropped but ".." stays, which leaves its
// meaning to the file system when the folder is a link. An empty path stays empty and does not
// turn into the folder.
TEST(CommandLine, ARelativeListPathIsTakenAgainstTheStartFolder)
{
    struct {
        const char* path;
        const char* folder;
        const char* expected;
    } cases[] = {
        {"list.wpr", "/home/me", "/home/me/list.wpr"},
        {"./list.wpr", "/home/me/", "/home/me/list.wpr"},
        {"sub/list.wpr", "/home/me", "/home/me/sub/list.wpr"},
        {"../list.wpr", "/home/me", "/home/me/../list.wpr"},
        {"/abs/list.wpr", "/home/me", "/abs/list.wpr"},
        {"", "/home/me", ""},
        // A name in another encoding passes as bytes.
        {"caf\xe9.wpr", "/home/me", "/home/me/caf\xe9.wpr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbsoluteListPath(c.path, c.folder), c.expected) << c.path;
}

// Only the toolkit knows how many arguments its options take: a /N run
// with one of them goes through the window's start, so that "-style Fusion"
// never makes Fusion the list.
TEST(CommandLine, ToolkitOptionsAreRecognisedInEveryForm)
{
    struct {
        std::vector<std::string> args;
        bool toolkit;
    } cases[] = {
        {{"/N", "list.wpr"}, false},
        {{"-n", "-x", "/Max", "-M"}, false},
        {{"/N", "--stylistic.wpr"}, false},
        {{"-style", "Fusion", "/N"}, true},
        {{"/N", "-style=Fusion"}, true},
        {{"--display", ":1", "/N"}, true},
        {{"/N", "-platform", "offscreen"}, true},
        {{"-name", "x"}, true},
        {{"/N", "-reverse"}, true},
    };
    for (auto& c : cases) {
        // Built as main() receives it, with the program's name first and a null pointer last that
        // is not counted, hence size() - 1. The pointers lead into c.args, so those strings must
        // stay unchanged until the call is over.
        std::vector<char*> argv{const_cast<char*>("tavrel32")};
        for (std::string& a : c.args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(HasToolkitOptions(int(argv.size()) - 1, argv.data()), c.toolkit)
            << ::testing::PrintToString(c.args);
    }
}
