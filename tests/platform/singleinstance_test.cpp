#include "testenv.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <signal.h>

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
    EXPECT_EQ(QString::fromLocal8Bit(first.readLine()).trimmed(), QStringLiteral("got TavrelRestoreWindow"));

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
