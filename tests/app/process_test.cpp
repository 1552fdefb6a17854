// The real program as a process, without a display of its own (the
// offscreen platform): /N runs, signals at start-up and while a box is open,
// a flood of failing remote changes, and the command line the toolkit
// shares with it.

#include "app/appsettings.h"
#include "list/imageprobe.h"
#include "list/listfile.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "testenv.h"
#include "xserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

const QString kProgram = QStringLiteral(TAVREL32_BINARY_DIR "/tavrel32");

class ProgramProcess : public ::testing::Test {
protected:
    ProgramProcess()
    {
        m_Saved[0] = qgetenv("DISPLAY");
        m_Saved[1] = qgetenv("WAYLAND_DISPLAY");
        // The single-instance socket of a run without a display; the test's
        // own peer computes the same name.
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        m_Process.setProgram(kProgram);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_Process.setProcessEnvironment(env);
        m_Process.setWorkingDirectory(QString::fromStdString(home.path()));
        // A file, not a pipe: a pipe nobody reads while the test waits
        // would stop the program at its next message.
        m_Process.setStandardErrorFile(QString::fromStdString(File("stderr.txt")));
        Store("ExitConfirmation", 0);
        Store("StartMinimized", 0);
        Store("ChangeAtStartup", 0);
    }
    ~ProgramProcess() override
    {
        if (m_Process.state() != QProcess::NotRunning) {
            m_Process.kill();
            m_Process.waitForFinished(5000);
        }
        qputenv("DISPLAY", m_Saved[0]);
        qputenv("WAYLAND_DISPLAY", m_Saved[1]);
    }

    void Store(const std::string& name, uint32_t value)
    {
        CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
        key.WriteDword(name, value);
        key.Flush();
    }
    std::string File(const std::string& name) const { return home.path() + "/" + name; }
    // A file that names itself a JPEG picture and is none.
    std::string BrokenJpeg(const std::string& name)
    {
        testenv::WriteFile(File(name), std::string("\xff\xd8\xff\xe0", 4) + std::string(200, 'x'));
        return File(name);
    }
    // A list of these paths, written as the program writes it.
    std::string WriteList(const std::string& name, const std::vector<std::string>& paths)
    {
        CWallpaperList list;
        for (const std::string& path : paths) {
            CWallpaperEntry e;
            e.m_Path = path;
            e.m_ImageType = kImageTypeJpeg;
            list.Add(e);
        }
        list.m_FileName = File(name);
        EXPECT_TRUE(WriteListFile(list));
        return list.m_FileName;
    }
    QByteArray Stderr() const
    {
        return QByteArray::fromStdString(testenv::ReadFile(File("stderr.txt")));
    }
    void StartProgram(const QStringList& args)
    {
        m_Process.setArguments(args);
        m_Process.start();
        ASSERT_TRUE(m_Process.waitForStarted(5000));
    }
    // The program answers on its socket (from its window's loop or from a
    // dialog's).
    bool WaitUntilAnswering()
    {
        platform::SingleInstance peer;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            if (peer.Send("ping"))
                return true;
            if (m_Process.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }
    // Milliseconds until the process ended, -1 when it did not within ms.
    qint64 EndsWithin(int ms)
    {
        QElapsedTimer t;
        t.start();
        if (!m_Process.waitForFinished(ms))
            return -1;
        return t.elapsed();
    }
    long RssKb() const
    {
        std::ifstream in("/proc/" + std::to_string(m_Process.processId()) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return -1;
    }

    testenv::PrivateHome home;
    QProcess m_Process;

private:
    QByteArray m_Saved[2];
};

TEST_F(ProgramProcess, SlashNReportsAFailedChangeOnStderrAndEndsWithStatusOne)
{
    struct {
        const char* what;
        std::string picture;
    } cases[] = {
        {"a missing file", File("gone.jpg")},
        {"a corrupt JPEG", BrokenJpeg("broken.jpg")},
    };
    for (const auto& c : cases) {
        // Missing at start: the missing-file question is not asked either.
        const std::string list = WriteList("n.wpr", {c.picture});
        const std::string before = testenv::ReadFile(list);
        StartProgram({QStringLiteral("/N"), QString::fromStdString(list)});
        EXPECT_GE(EndsWithin(5000), 0) << c.what;
        EXPECT_EQ(m_Process.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(m_Process.exitCode(), 1) << c.what;
        const QString err = QString::fromLocal8Bit(Stderr());
        EXPECT_TRUE(err.contains(QStringLiteral("Unable to")) &&
                    err.contains(QString::fromStdString(c.picture)))
            << c.what << ": " << err.toStdString();
        EXPECT_EQ(testenv::ReadFile(list), before) << c.what;
    }
}

// /N changes the wallpaper without the toolkit's display: a platform that
// cannot be loaded does not stop it. The random pick marks its entry as
// shown, and still the list file is not written; nor is a window's place.
TEST_F(ProgramProcess, SlashNNeedsNoToolkitDisplayAndLeavesItsListAlone)
{
    QProcessEnvironment env = m_Process.processEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    m_Process.setProcessEnvironment(env);
    Store("InSequence", 0);
    const std::string list =
        WriteList("r.wpr", {BrokenJpeg("a.jpg"), BrokenJpeg("b.jpg"), BrokenJpeg("c.jpg")});
    const std::string before = testenv::ReadFile(list);
    StartProgram({QStringLiteral("/N"), QString::fromStdString(list)});
    ASSERT_GE(EndsWithin(5000), 0);
    EXPECT_EQ(m_Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_Process.exitCode(), 1);
    EXPECT_TRUE(Stderr().contains("Unable to")) << Stderr().toStdString();
    EXPECT_EQ(testenv::ReadFile(list), before);
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    std::string dataFile;
    ASSERT_TRUE(key.ReadString("DataFile", dataFile));
    EXPECT_EQ(dataFile, list);
    // No window was shown, so no place of one is stored for the next start.
    std::string windowPos;
    EXPECT_FALSE(key.ReadString("WindowPos", windowPos)) << windowPos;
}

// /N promises stderr and no box: an empty list file (an empty list, nothing
// to change), a file that is no list and a damaged settings file all end
// the run by themselves, on the program's own /N start and on the window's.
TEST_F(ProgramProcess, SlashNEndsWithoutABoxOnAnEmptyListANonListAndDamagedSettings)
{
    const std::string settings = platform::RegistryStore::FilePath();
    const struct {
        const char* name;
        std::string list;
        bool damageSettings;
        int status;
        const char* said; // on stderr
        bool bound;       // the list stays the one of the next start
    } cases[] = {
        {"an empty list file", "", false, 0, nullptr, true},
        {"a file that is no list", "not a list\n", false, 1, " is not a Tavrel 32 wallpaper list.",
         false},
        {"damaged settings", "", true, 0, "damaged line(s) in the settings file", true},
    };
    for (const auto& c : cases) {
        for (const bool throughWindow : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (throughWindow ? ", window" : ""));
            const std::string list = File("n.wpr");
            ASSERT_TRUE(testenv::WriteFile(list, c.list));
            if (c.damageSettings) {
                ASSERT_TRUE(
                    testenv::WriteFile(settings, testenv::ReadFile(settings) + "garbage\n"));
            }
            QStringList args;
            if (throughWindow)
                args << QStringLiteral("-style") << QStringLiteral("Fusion");
            args << QStringLiteral("/N") << QString::fromStdString(list);
            StartProgram(args);
            ASSERT_GE(EndsWithin(10000), 0) << "waits on something: " << Stderr().toStdString();
            EXPECT_EQ(m_Process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(m_Process.exitCode(), c.status) << Stderr().toStdString();
            if (c.said) {
                EXPECT_TRUE(Stderr().contains(c.said)) << Stderr().toStdString();
            } else {
                EXPECT_TRUE(Stderr().isEmpty()) << Stderr().toStdString();
            }
            EXPECT_EQ(testenv::ReadFile(list), c.list);
            CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
            std::string dataFile;
            EXPECT_TRUE(key.ReadString("DataFile", dataFile));
            EXPECT_EQ(dataFile, c.bound ? list : std::string());
        }
    }
}

// A /N start while the program runs only brings the running one back: no
// change, no settings read or written.
TEST_F(ProgramProcess, SlashNWhileTheProgramRunsOnlyWakesIt)
{
    platform::SingleInstance running;
    ASSERT_EQ(running.Start("unused"), platform::SingleInstance::Role::Primary);
    QByteArrayList received;
    QObject::connect(&running, &platform::SingleInstance::messageReceived,
                     [&](const QByteArray& m) { received.push_back(m); });
    const std::string list = WriteList("w.wpr", {File("gone.jpg")});
    StartProgram({QStringLiteral("/N"), QString::fromStdString(list)});
    QElapsedTimer t;
    t.start();
    while (m_Process.state() != QProcess::NotRunning && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(m_Process.state(), QProcess::NotRunning);
    EXPECT_EQ(m_Process.exitCode(), 0);
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received[0].startsWith(platform::kRestoreMessage)) << received[0].toStdString();
    EXPECT_FALSE(Stderr().contains("Unable to"));
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    std::string dataFile;
    EXPECT_FALSE(key.ReadString("DataFile", dataFile));
}

TEST_F(ProgramProcess, TheToolkitsOptionsAreNotTheListAndARelativeListIsStoredAbsolute)
{
    BrokenJpeg("broken.jpg");
    std::filesystem::create_directories(File("lists"));
    WriteList("lists/rel.wpr", {File("broken.jpg")});
    // Started from the home folder with a path relative to it.
    StartProgram({QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("/N"),
                  QStringLiteral("lists/rel.wpr")});
    ASSERT_GE(EndsWithin(5000), 0);
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    std::string dataFile;
    ASSERT_TRUE(key.ReadString("DataFile", dataFile));
    EXPECT_EQ(dataFile, File("lists/rel.wpr"));
}

// A signal while the start-up's missing-file question is open ends the
// program at once and leaves the list file exactly as it was.
TEST_F(ProgramProcess, ASignalDuringTheStartUpQuestionEndsWithoutTouchingTheList)
{
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        std::vector<std::string> paths;
        for (int i = 0; i < 20; ++i)
            paths.push_back(i == 2 ? File("gone.jpg")
                                   : BrokenJpeg("p" + std::to_string(i) + ".jpg"));
        const std::string list = WriteList("start.wpr", paths);
        const std::string before = testenv::ReadFile(list);
        QFile::remove(QString::fromStdString(File("config/tavrel32/settings.reg")));
        Store("ExitConfirmation", 0);
        StartProgram({QString::fromStdString(list)});
        ASSERT_TRUE(WaitUntilAnswering()) << strsignal(sig);
        ::kill(pid_t(m_Process.processId()), sig);
        const qint64 ms = EndsWithin(3000);
        EXPECT_GE(ms, 0) << strsignal(sig);
        EXPECT_EQ(m_Process.exitStatus(), QProcess::NormalExit) << strsignal(sig);
        EXPECT_EQ(testenv::ReadFile(list), before) << strsignal(sig);
        // The settings are saved as at any end.
        CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
        std::string dataFile;
        EXPECT_TRUE(key.ReadString("DataFile", dataFile)) << strsignal(sig);
        EXPECT_EQ(dataFile, list);
    }
}

// Thousands of failing changes asked for remotely: the first shows its box,
// the others go to stderr while it is open, memory stays flat; a signal then
// closes the box and the modified list is saved.
TEST_F(ProgramProcess, FailingRemoteChangesShowOneBoxAndASignalThenSavesTheList)
{
    Store("InSequence", 0); // the random rotation marks entries shown: the list changes
    const std::string list = WriteList("flood.wpr", {BrokenJpeg("a.jpg"), BrokenJpeg("b.jpg")});
    const std::string before = testenv::ReadFile(list);
    StartProgram({QString::fromStdString(list)});
    ASSERT_TRUE(WaitUntilAnswering());
    platform::SingleInstance peer;
    QByteArray reply;
    ASSERT_TRUE(peer.Send("TavrelNext", &reply));
    QThread::msleep(300);
    const long rssBefore = RssKb();
    constexpr int kFlood = 6000;
    int answered = 0;
    for (int i = 0; i < kFlood; ++i)
        answered += peer.Send("TavrelNext") ? 1 : 0;
    EXPECT_EQ(answered, kFlood);
    QThread::msleep(500);
    ASSERT_EQ(m_Process.state(), QProcess::Running);
    const long rssAfter = RssKb();
    RecordProperty("rss_before_kb", int(rssBefore));
    RecordProperty("rss_after_kb", int(rssAfter));
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer freed memory waits in its quarantine (up to
    // 256 MB), so the resident size says nothing there; its leak check at
    // the program's end does the job instead.
    EXPECT_LT(rssAfter - rssBefore, 10 * 1024)
        << rssBefore << " kB before, " << rssAfter << " after";
#endif
    const QByteArray err = Stderr();
    EXPECT_GE(err.count("Unable to convert JPEG image"), kFlood) << err.left(400).toStdString();

    ::kill(pid_t(m_Process.processId()), SIGTERM);
    EXPECT_GE(EndsWithin(3000), 0);
    EXPECT_NE(testenv::ReadFile(list), before);
    CWallpaperList saved;
    ASSERT_EQ(ReadListFile(saved, list, true, {}), ListReadResult::Read);
    EXPECT_EQ(saved.GetCount(), 2);
}

// A named list that cannot be saved at a signal is kept as a copy, and the
// program ends all the same.
TEST_F(ProgramProcess, AListThatCannotBeSavedAtASignalIsKeptAsACopy)
{
    Store("InSequence", 0);
    std::filesystem::create_directories(File("lists"));
    const std::string list =
        WriteList("lists/kept.wpr", {BrokenJpeg("a.jpg"), BrokenJpeg("b.jpg")});
    StartProgram({QString::fromStdString(list)});
    ASSERT_TRUE(WaitUntilAnswering());
    platform::SingleInstance peer;
    ASSERT_TRUE(peer.Send("TavrelNext"));
    QThread::msleep(300);
    // The list's folder goes away and a file takes its name.
    std::filesystem::rename(File("lists"), File("moved"));
    testenv::WriteFile(File("lists"), "not a folder");
    ::kill(pid_t(m_Process.processId()), SIGTERM);
    EXPECT_GE(EndsWithin(3000), 0);
    const QString err = QString::fromLocal8Bit(Stderr());
    EXPECT_TRUE(err.contains(QStringLiteral("kept as"))) << err.toStdString();
    const QStringList copies = QDir(QString::fromStdString(home.path() + "/data/tavrel32"))
                                   .entryList({QStringLiteral("kept.wpr.unsaved-*")});
    ASSERT_EQ(copies.size(), 1) << err.toStdString();
}

} // namespace

namespace {

// A second start of the program with these arguments from this folder; its
// exit status, or -1 when it did not end.
int SecondStart(const QProcessEnvironment& env, const QString& folder, const QStringList& args)
{
    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(folder);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(kProgram, args);
    if (!second.waitForFinished(15000))
        return -1;
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

} // namespace

// Later starts hand their list to the running program: without one it only
// comes back; a relative path is the second start's; a file that is no list
// is refused and the list in use stays (the signal at the end answers the
// box that says so, and the settings show the list the program kept).
TEST_F(ProgramProcess, ASecondStartHandsItsListToTheRunningProgram)
{
    const std::string first = WriteList("first.wpr", {BrokenJpeg("a.jpg")});
    std::filesystem::create_directories(File("lists"));
    const std::string handed = WriteList("lists/handed.wpr", {BrokenJpeg("b.jpg")});
    testenv::WriteFile(File("lists/notes.txt"), "Dear diary,\n");
    StartProgram({QString::fromStdString(first)});
    ASSERT_TRUE(WaitUntilAnswering());
    const QProcessEnvironment env = m_Process.processEnvironment();
    const QString lists = QString::fromStdString(File("lists"));

    EXPECT_EQ(SecondStart(env, lists, {}), 0);
    QThread::msleep(500);
    ::kill(pid_t(m_Process.processId()), SIGTERM);
    ASSERT_GE(EndsWithin(3000), 0);
    std::string dataFile;
    EXPECT_TRUE(
        CRegistryKey(HKEY_CURRENT_USER, kProgramKey, false).ReadString("DataFile", dataFile));
    EXPECT_EQ(dataFile, first) << "a start without a list changes nothing";

    StartProgram({QString::fromStdString(first)});
    ASSERT_TRUE(WaitUntilAnswering());
    EXPECT_EQ(SecondStart(env, lists, {QStringLiteral("handed.wpr")}), 0);
    EXPECT_EQ(SecondStart(env, lists, {QStringLiteral("notes.txt")}), 0);
    // An answer comes once the loop has run past the posted opening.
    ASSERT_TRUE(WaitUntilAnswering());
    QThread::msleep(500);
    ::kill(pid_t(m_Process.processId()), SIGTERM);
    ASSERT_GE(EndsWithin(3000), 0);
    EXPECT_TRUE(
        CRegistryKey(HKEY_CURRENT_USER, kProgramKey, false).ReadString("DataFile", dataFile));
    EXPECT_EQ(dataFile, handed);
    EXPECT_EQ(testenv::ReadFile(File("lists/notes.txt")), "Dear diary,\n");
}

namespace {

// Files that are no regular files, where a list, a picture or the settings
// file is expected: a FIFO without a writer (an open that waits for one
// never returns), a link to /dev/zero (endless zeros) and a socket.
enum class Special { Fifo, Zero, Socket };
constexpr Special kSpecials[] = {Special::Fifo, Special::Zero, Special::Socket};

const char* Name(Special s)
{
    return s == Special::Fifo ? "a FIFO" : s == Special::Zero ? "a link to /dev/zero" : "a socket";
}

bool MakeSpecial(Special s, const std::string& path)
{
    switch (s) {
    case Special::Fifo:
        return mkfifo(path.c_str(), 0600) == 0;
    case Special::Zero:
        return symlink("/dev/zero", path.c_str()) == 0;
    case Special::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (fd < 0 || path.size() >= sizeof addr.sun_path)
            return false;
        std::strcpy(addr.sun_path, path.c_str());
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return bound;
    }
    }
    return false;
}

// Still the same kind of file at the path, untouched.
bool StillSpecial(Special s, const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return s == Special::Fifo   ? S_ISFIFO(st.st_mode)
           : s == Special::Zero ? S_ISLNK(st.st_mode)
                                : S_ISSOCK(st.st_mode);
}

} // namespace

// Each kind as the list at start, as a list handed to the running program,
// as the settings file, and as a picture in the window: the program starts
// and answers, and SIGTERM then ends it within 3 s, the special file left
// as it is and the list file unchanged.
TEST_F(ProgramProcess, FilesThatAreNoRegularFilesNeverHoldTheProgram)
{
    enum class Role { ListAtStart, HandedList, SettingsFile, PictureInTheWindow };
    const Role roles[] = {Role::ListAtStart, Role::HandedList, Role::SettingsFile,
                          Role::PictureInTheWindow};
    const char* roleNames[] = {"the list at start", "a handed list", "the settings file",
                               "a picture in the window"};
    const std::string settings = File("config/tavrel32/settings.reg");
    for (const Special kind : kSpecials) {
        for (const Role role : roles) {
            const std::string what =
                std::string(Name(kind)) + " as " + roleNames[static_cast<int>(role)];
            SCOPED_TRACE(what);
            std::filesystem::remove_all(File("config"));
            Store("ExitConfirmation", 0);
            std::filesystem::remove(File("special"));
            std::filesystem::remove(File("special.bmp"));
            const std::string special =
                File(role == Role::PictureInTheWindow ? "special.bmp" : "special");
            const std::string own = WriteList("own.wpr", {BrokenJpeg("a.jpg")});
            std::string list = own;
            if (role == Role::PictureInTheWindow) {
                CWallpaperList l;
                CWallpaperEntry e;
                e.m_Path = special;
                e.m_ImageType = kImageTypeBmp;
                l.Add(e);
                l.m_FileName = list = File("pictures.wpr");
                ASSERT_TRUE(WriteListFile(l));
            }
            if (role == Role::SettingsFile)
                std::filesystem::remove(settings);
            ASSERT_TRUE(MakeSpecial(kind, role == Role::SettingsFile ? settings : special));
            const std::string before = testenv::ReadFile(list);

            StartProgram({QString::fromStdString(role == Role::ListAtStart ? special : list)});
            ASSERT_TRUE(WaitUntilAnswering());
            if (role == Role::HandedList) {
                EXPECT_EQ(SecondStart(m_Process.processEnvironment(),
                                      QString::fromStdString(home.path()),
                                      {QString::fromStdString(special)}),
                          0);
            }
            if (role == Role::PictureInTheWindow) {
                platform::SingleInstance peer;
                EXPECT_TRUE(peer.Send("TavrelNext"));
            }
            // Busy with nothing: it still answers (from the box that says
            // what went wrong).
            QThread::msleep(300);
            EXPECT_TRUE(WaitUntilAnswering());
            ::kill(pid_t(m_Process.processId()), SIGTERM);
            EXPECT_GE(EndsWithin(3000), 0);
            EXPECT_EQ(testenv::ReadFile(list), before);
            std::string dataFile;
            CRegistryKey(HKEY_CURRENT_USER, kProgramKey, false).ReadString("DataFile", dataFile);
            if (role == Role::ListAtStart) {
                EXPECT_TRUE(StillSpecial(kind, special));
                EXPECT_EQ(dataFile, "") << "no list is bound to it";
            } else if (role == Role::SettingsFile) {
                // Moved aside whole; the settings of this run took its place.
                EXPECT_EQ(dataFile, list);
                const QStringList aside =
                    QDir(QString::fromStdString(File("config/tavrel32")))
                        .entryList({QStringLiteral("settings.reg.damaged-*")}, QDir::System);
                ASSERT_EQ(aside.size(), 1);
                EXPECT_TRUE(StillSpecial(kind, File("config/tavrel32/") + aside[0].toStdString()));
            } else {
                EXPECT_TRUE(StillSpecial(kind, special));
                EXPECT_EQ(dataFile, list);
            }
        }
    }
}

// /N with an entry whose picture is no regular file fails at once, as for
// any unreadable picture, whatever the picture's type.
TEST_F(ProgramProcess, SlashNWithAPictureThatIsNoRegularFileEndsAtOnce)
{
    for (const Special kind : kSpecials) {
        for (const int type : {kImageTypeBmp, kImageTypeJpeg, kImageTypeGif, kImageTypePng}) {
            SCOPED_TRACE(testing::Message() << Name(kind) << ", type " << type);
            const std::string picture = File("picture");
            std::filesystem::remove(picture);
            ASSERT_TRUE(MakeSpecial(kind, picture));
            CWallpaperList l;
            CWallpaperEntry e;
            e.m_Path = picture;
            e.m_ImageType = type;
            l.Add(e);
            l.m_FileName = File("n.wpr");
            ASSERT_TRUE(WriteListFile(l));
            const std::string before = testenv::ReadFile(l.m_FileName);
            StartProgram({QStringLiteral("/N"), QString::fromStdString(l.m_FileName)});
            EXPECT_GE(EndsWithin(3000), 0);
            EXPECT_EQ(m_Process.exitCode(), 1);
            EXPECT_TRUE(Stderr().contains("Unable to")) << Stderr().toStdString();
            EXPECT_EQ(testenv::ReadFile(l.m_FileName), before);
            EXPECT_TRUE(StillSpecial(kind, picture));
        }
    }
}

// A /N change that hangs in the desktop (here a swaymsg that never answers)
// still ends within 3 s of SIGTERM, and its list is not touched.
TEST_F(ProgramProcess, SlashNEndsWithinThreeSecondsOfASignalWhateverItWaitsFor)
{
    std::filesystem::create_directories(File("bin"));
    const std::string stub = File("bin/swaymsg");
    ASSERT_TRUE(
        testenv::WriteFile(stub, "#!/bin/sh\necho $$ > \"$HOME/stub.pid\"\nexec sleep 30\n"));
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    testenv::WriteFile(File("sea.bmp"), testenv::Bmp24(8, 8, [](int, int) { return 0x2060a0u; }));
    CWallpaperList l;
    l.Add(CWallpaperEntry(File("sea.bmp"), 8, 8, 246, 24, 2, 0, 1, kImageTypeBmp, 0));
    l.m_FileName = File("sway.wpr");
    ASSERT_TRUE(WriteListFile(l));
    const std::string before = testenv::ReadFile(l.m_FileName);
    QProcessEnvironment env = m_Process.processEnvironment();
    env.insert(QStringLiteral("TAVREL32_DESKTOP"), QStringLiteral("sway"));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path()));
    env.insert(QStringLiteral("PATH"),
               QString::fromStdString(File("bin")) + QStringLiteral(":/usr/bin:/bin"));
    m_Process.setProcessEnvironment(env);
    StartProgram({QStringLiteral("/N"), QString::fromStdString(l.m_FileName)});
    ASSERT_TRUE(
        testenv::WaitUntil([&] { return std::filesystem::exists(File("stub.pid")); }, 5000));
    ::kill(pid_t(m_Process.processId()), SIGTERM);
    const qint64 ms = EndsWithin(3000);
    EXPECT_GE(ms, 0);
    RecordProperty("ms_to_end", int(ms));
    EXPECT_EQ(testenv::ReadFile(l.m_FileName), before);
    const pid_t stuck = pid_t(std::atoi(testenv::ReadFile(File("stub.pid")).c_str()));
    if (stuck > 0)
        ::kill(stuck, SIGKILL);
}
