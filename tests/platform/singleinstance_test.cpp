#include "platform/singleinstance.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

const QString kPeer = QStringLiteral(TAVREL32_BINARY_DIR "/tests/platform/singleinstance_peer");

QString Start(QProcess& p, const char* message)
{
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(kPeer, {QStringLiteral("tavrel32-test"), QString::fromLatin1(message)});
    if (!p.waitForStarted(5000) || !p.waitForReadyRead(15000))
        return QStringLiteral("(no answer)");
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

TEST(SingleInstance, ASecondStartWakesTheFirstAndEnds)
{
    testenv::PrivateHome home;
    QProcess first, second;
    ASSERT_EQ(Start(first, "TavrelRestoreWindow"), QStringLiteral("primary"));
    EXPECT_EQ(Start(second, "TavrelRestoreWindow"), QStringLiteral("secondary OK"));
    EXPECT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(first.waitForReadyRead(5000));
    EXPECT_EQ(QString::fromLocal8Bit(first.readLine()).trimmed(),
              QStringLiteral("got TavrelRestoreWindow"));

    QProcess quit;
    Start(quit, "quit");
    EXPECT_TRUE(first.waitForFinished(5000));
}

TEST(SingleInstance, ASocketLeftByAKilledInstanceDoesNotBlockTheNextStart)
{
    testenv::PrivateHome home;
    QProcess killed;
    ASSERT_EQ(Start(killed, "TavrelRestoreWindow"), QStringLiteral("primary"));
    ::kill(pid_t(killed.processId()), SIGKILL);
    killed.waitForFinished(5000);

    QProcess next;
    EXPECT_EQ(Start(next, "TavrelRestoreWindow"), QStringLiteral("primary"));
    QProcess quit;
    Start(quit, "quit");
    EXPECT_TRUE(next.waitForFinished(5000));
}

} // namespace

namespace {

TEST(SingleInstance, TheDisplayIsKeyedByHostAndNumberWithoutTheScreen)
{
    struct {
        const char* display;
        const char* key;
    } cases[] = {
        {":55", ":55"},
        {":55.0", ":55"},
        {"unix:55.1", ":55"},
        {"host:10.0", "host:10"},
        {"localhost:10", "localhost:10"},
        {"wayland-0", "wayland-0"},
        {"/run/user/1000/wayland-1", "_run_user_1000_wayland-1"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::NormalizedDisplay(c.display), c.key) << c.display;
}

TEST(SingleInstance, DisplayWithAndWithoutScreenNumberIsOneInstance)
{
    testenv::PrivateHome home;
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":55");
    QProcess first, second;
    ASSERT_EQ(Start(first, "TavrelRestoreWindow"), QStringLiteral("primary"));
    qputenv("DISPLAY", ":55.0");
    EXPECT_EQ(Start(second, "TavrelRestoreWindow"), QStringLiteral("secondary OK"));
    QProcess quit;
    Start(quit, "quit");
    EXPECT_TRUE(first.waitForFinished(5000));
    qputenv("DISPLAY", saved);
}

// A socket file bound and left at `path`, owned by `uid`.
bool LeaveSocket(const QString& path, uid_t uid)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(addr.sun_path, name.constData(),
                std::min<size_t>(name.size(), sizeof addr.sun_path - 1));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound && (uid == geteuid() || ::lchown(name.constData(), uid, gid_t(-1)) == 0);
}

// What sits at the socket path and is not our socket is the user's (or
// another user's): it is neither used nor removed, and no instance starts
// beside it.
TEST(SingleInstance, WhatIsNotOurSocketAtTheSocketPathIsReportedAndLeftAlone)
{
    enum class Kind { Folder, File, ForeignSocket };
    const struct {
        Kind kind;
        const char* named;
    } cases[] = {
        {Kind::Folder, "a folder"},
        {Kind::File, "a file"},
        {Kind::ForeignSocket, "a socket of another user"},
    };
    for (const auto& c : cases) {
        testenv::PrivateHome home;
        const QString path = platform::SingleInstance(QStringLiteral("tavrel32-test")).socketPath();
        switch (c.kind) {
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkpath(path));
            break;
        case Kind::File:
            ASSERT_TRUE(testenv::WriteFile(path.toStdString(), "mine"));
            break;
        case Kind::ForeignSocket:
            // Only root can give a file away.
            if (geteuid() != 0)
                continue;
            ASSERT_TRUE(LeaveSocket(path, 65534));
            break;
        }
        QProcess p;
        const QString answer = Start(p, "TavrelRestoreWindow");
        EXPECT_TRUE(answer.startsWith(QStringLiteral("failed"))) << answer.toStdString();
        EXPECT_TRUE(answer.contains(QString::fromLatin1(c.named))) << answer.toStdString();
        p.waitForFinished(5000);
        EXPECT_EQ(p.exitCode(), 1) << c.named;
        const QFileInfo left(path);
        EXPECT_TRUE(left.exists() || left.isSymLink()) << c.named;
        if (c.kind == Kind::Folder)
            EXPECT_TRUE(left.isDir());
        if (c.kind == Kind::File)
            EXPECT_EQ(testenv::ReadFile(path.toStdString()), "mine");
    }
}

TEST(SingleInstance, ALockHeldByAProgramThatDoesNotAnswerFailsInsteadOfStartingASecond)
{
    testenv::PrivateHome home;
    const QString lockPath =
        platform::SingleInstance(QStringLiteral("tavrel32-test")).socketPath() +
        QStringLiteral(".lock");
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    QProcess p;
    const QString answer = Start(p, "TavrelRestoreWindow");
    EXPECT_TRUE(answer.contains(QStringLiteral("does not answer"))) << answer.toStdString();
    ::close(fd);
}

} // namespace

// A list handed to the running instance: the path's bytes come back as they
// were, whatever they hold, and a message that names no absolute path is no
// hand-off.
TEST(SingleInstance, AHandedListPathKeepsItsBytesAndOnlyAbsolutePathsAreTaken)
{
    const QByteArray paths[] = {
        "/home/u/lists/mine.wpr",
        QByteArray("/home/u/Bilder \xe4\xff/a list%20.wpr"), // Latin-1 name, a space, a '%'
        "/tmp/two\nlines.wpr",
        "/" + QByteArray(4000, 'x'),
    };
    for (const QByteArray& path : paths) {
        for (const QByteArray token : {QByteArray(), QByteArray("startup-id_42")}) {
            const QByteArray m = platform::OpenListMessage(path, token);
            EXPECT_FALSE(m.contains('\n'));
            QByteArray back, backToken;
            ASSERT_TRUE(platform::ParseOpenListMessage(m, &back, &backToken)) << m.toStdString();
            EXPECT_EQ(back, path);
            EXPECT_EQ(backToken, token);
        }
    }
    for (const QByteArray bad :
         {QByteArray("TavrelOpenList"), QByteArray("TavrelOpenList lists/rel.wpr"),
          QByteArray("TavrelOpenList /a%00b.wpr"), QByteArray("TavrelOpenList /a b c"),
          QByteArray("TavrelRestoreWindow /a.wpr"), "TavrelOpenList /" + QByteArray(5000, 'y')}) {
        QByteArray path, token;
        EXPECT_FALSE(platform::ParseOpenListMessage(bad, &path, &token)) << bad.toStdString();
    }

    // The longest hand-off still goes through the socket in one piece.
    testenv::PrivateHome home;
    QProcess first, second;
    ASSERT_EQ(Start(first, "TavrelRestoreWindow"), QStringLiteral("primary"));
    const QByteArray longest = platform::OpenListMessage("/" + QByteArray(4000, ' '), "token");
    EXPECT_EQ(Start(second, longest.constData()), QStringLiteral("secondary OK"));
    ASSERT_TRUE(first.waitForReadyRead(5000));
    EXPECT_EQ(first.readLine().trimmed(), "got " + longest);
    QProcess quit;
    Start(quit, "quit");
    EXPECT_TRUE(first.waitForFinished(5000));
}
