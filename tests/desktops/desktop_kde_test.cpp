#include "platform/desktop_backends.h"
#include "platform/paths.h"
#include "privatebus.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <gtest/gtest.h>

namespace {

// Plasma's shell as far as the back end sees it: a service on the bus that
// takes a script and records it. It runs in its own thread with its own
// connection, so the back end's blocking call can be answered.
class CShellStub : public QThread {
public:
    explicit CShellStub(QString address) : m_Address(std::move(address)) {}
    ~CShellStub() override
    {
        quit();
        wait();
    }

    bool Start()
    {
        start();
        QMutexLocker lock(&m_Mutex);
        while (!m_Ready)
            m_Cond.wait(&m_Mutex);
        return m_Registered;
    }

    QStringList Scripts()
    {
        QMutexLocker lock(&m_Mutex);
        return m_Scripts;
    }

    void FailWith(const QString& message)
    {
        QMutexLocker lock(&m_Mutex);
        m_Failure = message;
    }

protected:
    void run() override
    {
        class Shell : public QDBusVirtualObject {
        public:
            explicit Shell(CShellStub* owner) : m_Owner(owner) {}
            QString introspect(const QString&) const override
            {
                return "<interface name=\"org.kde.PlasmaShell\"><method name=\"evaluateScript\">"
                       "<arg name=\"script\" type=\"s\" direction=\"in\"/></method></interface>";
            }
            bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
            {
                if (m.interface() != "org.kde.PlasmaShell" || m.member() != "evaluateScript" ||
                    m.signature() != "s")
                    return false;
                QMutexLocker lock(&m_Owner->m_Mutex);
                m_Owner->m_Scripts << m.arguments().first().toString();
                c.send(m_Owner->m_Failure.isEmpty()
                           ? m.createReply()
                           : m.createErrorReply("org.kde.PlasmaShell.Error", m_Owner->m_Failure));
                return true;
            }

        private:
            CShellStub* m_Owner;
        };

        const QString name = QStringLiteral("kde-shell-stub");
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_Address, name);
            Shell shell(this);
            const bool ok = bus.isConnected() &&
                            bus.registerVirtualObject("/PlasmaShell", &shell) &&
                            bus.registerService("org.kde.plasmashell");
            {
                QMutexLocker lock(&m_Mutex);
                m_Registered = ok;
                m_Ready = true;
                m_Cond.wakeAll();
            }
            if (ok)
                exec();
            bus.unregisterService("org.kde.plasmashell");
            bus.unregisterObject("/PlasmaShell");
        }
        QDBusConnection::disconnectFromBus(name);
    }

private:
    QString m_Address;
    QMutex m_Mutex;
    QWaitCondition m_Cond;
    bool m_Ready = false;
    bool m_Registered = false;
    QStringList m_Scripts;
    QString m_Failure;
};

class KdeDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Address = desktops_test::PrivateBusAddress(&s_Skip);
        static int argc = 1;
        static char name[] = "desktops_kde_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        if (s_Address.empty())
            GTEST_SKIP() << s_Skip;
        m_Backend = platform::CreateKdeBackend();
        ASSERT_TRUE(m_Backend);
    }

    static std::string s_Address;
    static std::string s_Skip;
    testenv::PrivateHome m_Home;
    testenv::TempDir m_Dir;
    std::unique_ptr<platform::DesktopBackend> m_Backend;
};

std::string KdeDesktop::s_Address;
std::string KdeDesktop::s_Skip;

TEST_F(KdeDesktop, ScriptSetsEveryDesktop)
{
    const std::string path = m_Dir.file("a.bmp");
    ASSERT_TRUE(testenv::WriteFile(path, "BM"));
    std::string error;
    // Nobody owns the shell's name yet.
    EXPECT_FALSE(m_Backend->Show({path, false, 0, 0}, &error));
    EXPECT_EQ(error, "KDE Plasma (plasmashell) is not running");

    CShellStub shell(QString::fromStdString(s_Address));
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(m_Backend->Show({path, false, 2, 0x00ff8001}, &error)) << error;
    ASSERT_EQ(shell.Scripts().size(), 1);
    EXPECT_EQ(shell.Scripts()[0].toStdString(),
              "var all = desktops();\n"
              "for (var i = 0; i < all.length; i++) {\n"
              "    var d = all[i];\n"
              "    d.wallpaperPlugin = \"org.kde.image\";\n"
              "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
              "    d.writeConfig(\"Color\", \"#0180ff\");\n"
              "    d.writeConfig(\"FillMode\", 0);\n"
              "    d.writeConfig(\"Image\", \"file://" +
                  path +
                  "\");\n"
                  "}\n");

    struct Case {
        bool tile;
        int style;
        const char* fill;
    } cases[] = {{true, 0, "3"},  {false, 0, "6"},  {true, 2, "3"},
                 {false, 6, "1"}, {false, 10, "2"}, {true, 6, "3"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m_Backend->Show({path, c.tile, c.style, 0}, &error)) << error;
        EXPECT_TRUE(shell.Scripts().last().contains(QString("d.writeConfig(\"FillMode\", ") +
                                                    c.fill + ");"))
            << shell.Scripts().last().toStdString();
    }

    // No picture: the plain-colour plugin.
    ASSERT_TRUE(m_Backend->Show({"", false, 0, 0x00ff0000}, &error)) << error;
    EXPECT_TRUE(shell.Scripts().last().contains("d.wallpaperPlugin = \"org.kde.color\";"));
    EXPECT_TRUE(shell.Scripts().last().contains("d.writeConfig(\"Color\", \"#0000ff\");"));
    EXPECT_FALSE(shell.Scripts().last().contains("Image"));

    ASSERT_TRUE(m_Backend->SetBackgroundColor(0x00030201, &error)) << error;
    EXPECT_TRUE(shell.Scripts().last().contains("d.writeConfig(\"Color\", \"#010203\");"));
    EXPECT_FALSE(shell.Scripts().last().contains("d.wallpaperPlugin = \""));

    shell.FailWith("Widgets are locked");
    EXPECT_FALSE(m_Backend->Show({path, false, 0, 0}, &error));
    EXPECT_EQ(error, "KDE Plasma refused the wallpaper: Widgets are locked");
}

// A file name is outside input: whatever it holds, the script keeps its
// shape and the name stays inside one string.
TEST_F(KdeDesktop, FileNameCannotChangeTheScript)
{
    CShellStub shell(QString::fromStdString(s_Address));
    ASSERT_TRUE(shell.Start());
    const std::string plain = m_Dir.file("plain.bmp");
    ASSERT_TRUE(testenv::WriteFile(plain, "BM"));
    std::string error;
    ASSERT_TRUE(m_Backend->Show({plain, true, 0, 0}, &error)) << error;
    const QString reference = shell.Scripts().last();

    const std::string hostile =
        m_Dir.file("a\"b\\c\nd');x();(\"\r\t\xe2\x80\xa8\xe2\x80\xa9 %20 \x01.bmp");
    ASSERT_TRUE(testenv::WriteFile(hostile, "BM"));
    ASSERT_TRUE(m_Backend->Show({hostile, true, 0, 0}, &error)) << error;
    const QString script = shell.Scripts().last();
    const QString uri = QString::fromStdString(
        "file://" + m_Dir.path() +
        "/a%22b%5Cc%0Ad%27%29%3Bx%28%29%3B%28%22%0D%09%E2%80%A8%E2%80%A9%20%2520%20%01.bmp");
    QString expected = reference;
    expected.replace(QString::fromStdString("file://" + plain), uri);
    EXPECT_EQ(script.toStdString(), expected.toStdString());
}

TEST_F(KdeDesktop, TemporaryPictureIsShownUnderANewNameEachTime)
{
    CShellStub shell(QString::fromStdString(s_Address));
    ASSERT_TRUE(shell.Start());
    const std::string temp = platform::DataDir() + "/tvrel$$$.bmp";
    ASSERT_TRUE(testenv::WriteFile(temp, "BM"));
    std::string error;
    ASSERT_TRUE(m_Backend->Show({temp, false, 0, 0}, &error)) << error;
    ASSERT_TRUE(m_Backend->Show({temp, false, 0, 0}, &error)) << error;
    const QStringList scripts = shell.Scripts();
    ASSERT_EQ(scripts.size(), 2);
    EXPECT_NE(scripts[0], scripts[1]);
    EXPECT_TRUE(scripts[1].contains("/tvrel%24%24%24.shown-")) << scripts[1].toStdString();
}

} // namespace
