/*
 * Checks how pattern lists are split and matched, and what ScanDirectory reports, in what order
 * and with what result, on small trees built in temporary folders. Most walks go through one
 * helper that gathers the reports into a list, which the tests compare with the expected items or
 * reduce to file paths. Tests that must change mounts or the descriptor limit run the walk in a
 * forked child, which sends its findings back through a pipe as text. The parent makes the
 * assertions after the child has ended.
 */
#include "scan/scanengine.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One report of a walk. The defaulted comparison covers kind and path, so whole vectors of items
// can be compared in order by EXPECT_EQ.
struct Item {
    int kind;
    std::string path;
    bool operator==(const Item&) const = default;
};

// Lets a failed assertion print items readably. Any kind other than kScanItemFolder is shown as
// "file".
std::ostream& operator<<(std::ostream& os, const Item& i)
{
    return os << (i.kind == kScanItemFolder ? "dir " : "file ") << i.path;
}

// Everything a walk reports, and its result.
struct Walk {
    std::vector<Item> items;
    bool result = true;
};

// Runs a walk to its end unless the caller passes a yield of its own: an empty one is replaced by
// one that returns true each time. The directory entry given with each report is dropped, as the
// tests here compare only kind and path.
Walk Walked(const std::string& start, const std::string& patterns, ScanYieldProc yield = {})
{
    Walk w;
    if (!yield)
        yield = [] { return true; };
    w.result = ScanDirectory(
        start, patterns,
        [&](int kind, const std::string& path, const ScanDirEntry&) {
            w.items.push_back({kind, path});
        },
        yield);
    return w;
}

// Creates the missing parent folders first, so a single call builds a nested path. The content is
// a single "x", no real picture, so a match can come only from the name.
void Touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    testenv::WriteFile(path, "x");
}

// Keeps the order of the reports and any duplicates; the test with overlapping patterns relies on
// the latter.
std::vector<std::string> Files(const Walk& w)
{
    std::vector<std::string> out;
    for (const Item& i : w.items)
        if (i.kind == kScanItemFile)
            out.push_back(i.path);
    return out;
}

// Only the ends of an item are trimmed, so "a b" keeps its inner space. " *.bmp ; ;*.gif;" falls
// into four pieces, of which the blank second and the empty fourth are dropped.
TEST(ScanPatterns, SplitTrimsAndDropsEmptyItems)
{
    const struct {
        const char* list;
        std::vector<std::string> patterns;
    } cases[] = {
        {" *.bmp ; ;*.gif;", {"*.bmp", "*.gif"}},
        {"\t*.jpg\r\n;;\v\f", {"*.jpg"}},
        {";;;", {}},
        {"", {}},
        {"a b;c", {"a b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitScanPatterns(c.list), c.patterns) << '"' << c.list << '"';
}

// A star must be able to take more than the shortest stretch: in "xxaxxbxxbc" the last star of
// "*a*b*c" covers "xxb" so that "c" lands on the final byte. "xxaxxbxxcb" ends in "b" and fails.
// Brackets are plain characters, not a set, so "[a].bmp" does not match "a.bmp".
TEST(ScanPatterns, WildcardsMatchBytesWithoutRegardToAsciiCase)
{
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.bmp", "a.BMP", true},
        {"*.bmp", "a.bmp.txt", false},
        {"*.bmp", ".bmp", true},
        {"*.jpe", "x.jpeg", false},
        {"?.gif", "a.gif", true},
        {"?.gif", "ab.gif", false},
        {"*a*b*c", "xxaxxbxxbc", true},
        {"*a*b*c", "xxaxxbxxcb", false},
        {"img*", "IMG_0001.JPG", true},
        {"*", "", true},
        {"[a].bmp", "[A].BMP", true},
        {"[a].bmp", "a.bmp", false},
        // Bytes that are not ASCII compare as they are: no folding, no
        // decoding, and "?" is one byte.
        {"*.bmp", "caf\xe9.bmp", true},
        {"caf\xc9.bmp", "caf\xe9.bmp", false},
        {"caf?.bmp", "caf\xe9.bmp", true},
        {"\xc3\xa9*.png", "\xc3\xa9t\xe9.PNG", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(ScanPatterns, TypeBoxesGiveTheirPatternsInSearchOrder)
{
    // These patterns belong to no box of their own: they follow the chosen ones as soon as one box
    // is on, and are absent when all four are off. The string starts with a semicolon because it
    // is appended directly to the others.
    const std::string newer = ";*.webp;*.svg;*.svgz;*.avif;*.jxl;*.heic;*.heif;*.hif";
    EXPECT_EQ(TypePatterns(true, true, true, true),
              "*.bmp;*.rle;*.jpg;*.jpeg;*.jpe;*.png;*.gif" + newer);
    EXPECT_EQ(TypePatterns(false, false, true, true), "*.png;*.gif" + newer);
    EXPECT_EQ(TypePatterns(true, false, false, false), "*.bmp;*.rle" + newer);
    EXPECT_EQ(TypePatterns(false, false, false, false), "");
}

TEST(ScanWalk, PathsHaveOneSlashBetweenParts)
{
    testenv::TempDir tmp;
    Touch(tmp.file("a.bmp"));
    Touch(tmp.file("P/b.bmp"));
    // The start folder itself is never among the expected items, and a trailing slash on it
    // changes nothing. The bare numbers are the kinds: 0 for a folder, 1 for a file.
    const struct {
        std::string start;
        std::vector<Item> items;
    } cases[] = {
        {tmp.path(), {{0, tmp.file("P")}, {1, tmp.file("P/b.bmp")}, {1, tmp.file("a.bmp")}}},
        {tmp.path() + "/", {{0, tmp.file("P")}, {1, tmp.file("P/b.bmp")}, {1, tmp.file("a.bmp")}}},
        {tmp.file("P"), {{1, tmp.file("P/b.bmp")}}},
        {tmp.file("P/"), {{1, tmp.file("P/b.bmp")}}},
    };
    for (const auto& c : cases) {
        const Walk w = Walked(c.start, "*.bmp");
        EXPECT_EQ(w.items, c.items) << c.start;
        EXPECT_TRUE(w.result);
    }
}

TEST(ScanWalk, FromTheRootFolderPathsStartWithOneSlash)
{
    // Only the first level matters; stop at once so the machine is not walked.
    std::vector<std::string> seen;
    // The third yield returns false, so at least one report has to arrive before it for the
    // assertion below to hold. The walk's result is ignored, since being stopped is intended here.
    int yields = 0;
    ScanDirectory(
        "/", "*", [&](int, const std::string& path, const ScanDirEntry&) { seen.push_back(path); },
        [&] { return ++yields < 3; });
    ASSERT_FALSE(seen.empty());
    for (const std::string& p : seen)
        EXPECT_TRUE(p.size() > 1 && p[0] == '/' && p[1] != '/') << p;
}

TEST(ScanWalk, SubfoldersComeBeforeTheFolderOwnMatchesPatternByPattern)
{
    testenv::TempDir tmp;
    Touch(tmp.file("P/a.bmp"));
    Touch(tmp.file("P/c.gif"));
    Touch(tmp.file("P/Sub/b.bmp"));
    Touch(tmp.file("P/Sub/Deeper/d.GIF"));
    const Walk w = Walked(tmp.file("P"), " *.gif ; ;*.bmp;");
    // A folder is reported, then its whole content, before the files of its parent. Within one
    // folder there is one pass per pattern, so c.gif precedes a.bmp because "*.gif" stands first
    // in the list.
    const std::vector<Item> expected = {
        {0, tmp.file("P/Sub")},
        {0, tmp.file("P/Sub/Deeper")},
        {1, tmp.file("P/Sub/Deeper/d.GIF")},
        {1, tmp.file("P/Sub/b.bmp")},
        {1, tmp.file("P/c.gif")},
        {1, tmp.file("P/a.bmp")},
    };
    EXPECT_EQ(w.items, expected);
}

TEST(ScanWalk, HiddenFoldersAreWalkedAndMatchingFoldersReported)
{
    testenv::TempDir tmp;
    Touch(tmp.file(".hidden/h.png"));
    Touch(tmp.file("x.bmp/inner.bmp"));
    const Walk w = Walked(tmp.path(), "*.bmp;*.png");
    // x.bmp is a folder, yet its name matches, so it appears among the file reports as well as
    // being walked. Sorting keeps the test independent of the order in which sibling folders are
    // read.
    auto files = Files(w);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{tmp.file(".hidden/h.png"), tmp.file("x.bmp"),
                                               tmp.file("x.bmp/inner.bmp")}));
}

TEST(ScanWalk, OverlappingPatternsReportAFileOncePerPattern)
{
    testenv::TempDir tmp;
    Touch(tmp.file("a.jpeg"));
    const Walk w = Walked(tmp.path(), "*.jpeg;a.*");
    // Both patterns match the same name, and the walk does not remove the repeat.
    EXPECT_EQ(Files(w), (std::vector<std::string>{tmp.file("a.jpeg"), tmp.file("a.jpeg")}));
}

TEST(ScanWalk, SymbolicLinksToFoldersAreNotFollowed)
{
    testenv::TempDir tmp, outside;
    Touch(tmp.file("T/a.bmp"));
    Touch(outside.file("far.bmp"));
    // This link points at the folder that holds it, so following it would lead round in a circle.
    // The next one leads out of the tree, where far.bmp must stay unseen.
    ASSERT_EQ(symlink(tmp.file("T").c_str(), tmp.file("T/loop").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), tmp.file("T/away").c_str()), 0);
    const Walk w = Walked(tmp.file("T"), "*");
    for (const Item& i : w.items)
        EXPECT_NE(i.kind, kScanItemFolder) << i;
    // The links are names like any other: they match, and the probe decides.
    auto files = Files(w);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{tmp.file("T/a.bmp"), tmp.file("T/away"),
                                               tmp.file("T/loop")}));
}

TEST(ScanWalk, SystemFoldersAreNeverWalked)
{
    // The refusal also holds with a trailing slash and for a start below such a folder. It counts
    // as a finished walk, not a stopped one, so the result stays true.
    for (const char* start : {"/proc", "/sys/", "/dev", "/proc/self"}) {
        const Walk w = Walked(start, "*");
        EXPECT_TRUE(w.items.empty()) << start;
        EXPECT_TRUE(w.result);
    }
}

TEST(ScanWalk, AFolderThatCannotBeReadContributesNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads folders whatever their permissions";
    testenv::TempDir tmp;
    Touch(tmp.file("closed/inside.bmp"));
    Touch(tmp.file("open/b.bmp"));
    ASSERT_EQ(chmod(tmp.file("closed").c_str(), 0), 0);
    const Walk w = Walked(tmp.path(), "*.bmp");
    // Gives the permissions back before the assertions, because a folder with mode 0 cannot be
    // emptied and removed by an ordinary user.
    chmod(tmp.file("closed").c_str(), 0700);
    EXPECT_TRUE(w.result);
    EXPECT_EQ(Files(w), std::vector<std::string>{tmp.file("open/b.bmp")});
    EXPECT_EQ(Walked(tmp.file("missing"), "*").items.size(), 0u);
}

TEST(ScanWalk, NamesThatAreNotUtf8AreMatchedAndReportedAsTheyAre)
{
    testenv::TempDir tmp;
    // Neither 0xe9 before a space nor 0xff is valid UTF-8, so a walk that decoded names would
    // alter or lose this one.
    const std::string name = tmp.file("caf\xe9 \xff.BMP");
    Touch(name);
    EXPECT_EQ(Files(Walked(tmp.path(), "*.bmp")), std::vector<std::string>{name});
}

// Another file system mounted inside the tree, and the tree bound onto a
// folder of its own (a loop): neither is entered. The mounts are made in a
// child process with a mount namespace of its own, so nothing outlives it.
TEST(ScanWalk, OtherMountedFileSystemsAreNotEntered)
{
    testenv::TempDir tmp;
    Touch(tmp.file("a.bmp"));
    fs::create_directories(tmp.file("disk"));
    fs::create_directories(tmp.file("loop"));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        // The mounts in a new namespace may still be shared with the old one, so "/" is made
        // private, recursively, before anything is mounted. The bind mount has the same device
        // number as the tree around it, so comparing device numbers alone would not reveal it.
        // Exit code 77 tells the parent to skip.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", tmp.file("disk").c_str(), "tmpfs", 0, nullptr) != 0 ||
            mount(tmp.path().c_str(), tmp.file("loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(77);
        // Written only after the mount, so that the file lies on the tmpfs and not in the folder
        // beneath it.
        testenv::WriteFile(tmp.file("disk/other.bmp"), "x");
        std::string out;
        ScanDirectory(
            tmp.path(), "*.bmp",
            [&](int kind, const std::string& path, const ScanDirEntry&) {
                out += std::to_string(kind) + " " + path + "\n";
            },
            [] { return true; });
        (void)!write(fds[1], out.data(), out.size());
        // Leaves without running destructors or the rest of the test program, so the temporary
        // folder stays the parent's to clean up.
        _exit(0);
    }
    // The parent must close its own copy of the write end, or the read loop below would never see
    // the end of the data.
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "mounting needs root (or a user namespace) here";
    // The mount points are not even reported as folders: a line starting with "0" would make this
    // fail.
    EXPECT_EQ(out, "1 " + tmp.file("a.bmp") + "\n");
}

// A stop seen by one yield ends the walk there: nothing is reported after
// it at any level, and every level returns false.
TEST(ScanWalk, StopEndsTheWalkAtTheYieldThatSeesIt)
{
    testenv::TempDir tmp;
    std::string deep = tmp.path();
    for (int level = 0; level < 6; ++level) {
        Touch(deep + "/f.bmp");
        Touch(deep + "/g.gif");
        deep += "/d";
    }
    Touch(deep + "/bottom.bmp");
    // The uninterrupted walk is the reference. It has 19 items: two files and one subfolder on
    // each of six levels, and bottom.bmp.
    const Walk whole = Walked(tmp.path(), "*.bmp;*.gif");
    ASSERT_TRUE(whole.result);

    // Tries each yield in turn as the stopping point, from 1 to 24. Where the walk ends before
    // reaching that yield, it must equal the reference.
    for (size_t stopAt = 1; stopAt <= whole.items.size() + 5; ++stopAt) {
        size_t yields = 0, reportedAtStop = 0;
        bool stopped = false;
        std::vector<Item> items;
        const bool result = ScanDirectory(
            tmp.path(), "*.bmp;*.gif",
            [&](int kind, const std::string& path, const ScanDirEntry&) {
                items.push_back({kind, path});
            },
            [&] {
                if (++yields == stopAt) {
                    stopped = true;
                    // Notes how many items had been reported when the stop was given; a larger
                    // count afterwards means something was reported too late.
                    reportedAtStop = items.size();
                }
                return !stopped;
            });
        if (!stopped) {
            EXPECT_TRUE(result);
            EXPECT_EQ(items, whole.items);
            continue;
        }
        EXPECT_FALSE(result) << stopAt;
        EXPECT_EQ(items.size(), reportedAtStop) << stopAt;
        // Must come before the comparison, which reads as many items from the reference as were
        // reported here.
        ASSERT_LE(items.size(), whole.items.size());
        EXPECT_TRUE(std::equal(items.begin(), items.end(), whole.items.begin())) << stopAt;
    }
}

// No depth limit, and no open-file limit either: a picture 300 levels down
// is found with only 256 descriptors allowed (prlimit --nofile=256),
// and so is every folder beside the chain at every level, which the walk
// reaches after coming back up from deep below. Run in a child so that the
// lowered limit ends with it.
TEST(ScanWalk, ATreeDeeperThanTheOpenFileLimitIsWalkedWhole)
{
    constexpr int kLevels = 300;
    testenv::TempDir tmp;
    // The chain is built relative to the folder last made, and each parent is closed once its
    // child is open, so building needs only a few descriptors at a time.
    int dir = open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    for (int level = 0; level < kLevels; ++level) {
        ASSERT_EQ(mkdirat(dir, "d", 0700), 0);
        ASSERT_EQ(mkdirat(dir, "e", 0700), 0);
        for (const char* name : {"f.bmp", "e/g.bmp"})
            close(openat(dir, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        const int next = openat(dir, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(dir);
        ASSERT_GE(dir = next, 0);
    }
    close(openat(dir, "bottom.bmp", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    close(dir);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        const rlimit limit{256, 256};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(77);
        size_t files = 0, folders = 0, mostOpen = 0, calls = 0;
        std::string deepest;
        const bool result = ScanDirectory(
            tmp.path(), "*.bmp",
            [&](int kind, const std::string& path, const ScanDirEntry&) {
                (kind == kScanItemFile ? files : folders)++;
                // The longest path identifies the deepest file, since each level adds "/d" to it.
                if (kind == kScanItemFile && path.size() > deepest.size())
                    deepest = path;
            },
            [&] {
                // Samples the open descriptors at every 97th yield. The count includes "." and
                // ".." and the descriptor used for reading the list, so it runs slightly high.
                if (++calls % 97 == 0) {
                    size_t open = 0;
                    if (DIR* d = opendir("/proc/self/fd")) {
                        while (readdir(d))
                            ++open;
                        closedir(d);
                    }
                    mostOpen = std::max(mostOpen, open);
                }
                return true;
            });
        // The parent reads these fields back in the same order, split at white space, so the path
        // comes last and must contain none.
        const std::string out = std::to_string(result) + " " + std::to_string(files) + " " +
                                std::to_string(folders) + " " + std::to_string(mostOpen) + " " +
                                deepest;
        (void)!write(fds[1], out.data(), out.size());
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[16384];
    // Drains the pipe before waiting for the child; the other way round, a child blocked on a full
    // pipe would never exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Unlike in the mount test, code 77 is a failure here, because lowering one's own limit needs
    // no privilege.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::istringstream in(out);
    int result = 0;
    size_t files = 0, folders = 0, mostOpen = 0;
    std::string deepest;
    in >> result >> files >> folders >> mostOpen >> deepest;
    EXPECT_TRUE(result);
    // Each of the 300 levels holds f.bmp and e/g.bmp, which with bottom.bmp makes 601 files; the
    // folders "d" and "e" make 600.
    EXPECT_EQ(files, 2u * kLevels + 1);
    EXPECT_EQ(folders, 2u * kLevels);
    std::string bottom = tmp.path();
    for (int level = 0; level < kLevels; ++level)
        bottom += "/d";
    EXPECT_EQ(deepest, bottom + "/bottom.bmp");
    // A few dozen folders open at most, however deep the tree.
    EXPECT_LT(mostOpen, 64u);
}

} // namespace
