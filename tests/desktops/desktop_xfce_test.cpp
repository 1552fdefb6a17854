#include "platform/desktop_backends.h"
#include "platform/paths.h"
#include "privatebus.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const char kXfconfService[] = "/usr/share/dbus-1/services/org.xfce.Xfconf.service";

// The real xfconfd, started on demand by a bus of this process alone.
class XfceDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Skip.clear();
        struct stat st;
        if (stat(kXfconfService, &st) != 0) {
            s_Skip = "xfconfd is not installed (package xfconf)";
            return;
        }
        if (desktops_test::PrivateBusAddress(&s_Skip).empty())
            return;
        static int argc = 1;
        static char name[] = "desktops_xfce_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
        Call("ResetProperty", {"xfce4-desktop", "/backdrop", true});
        m_Backend = platform::CreateXfceBackend();
        ASSERT_TRUE(m_Backend);
    }

    static QDBusMessage Call(const char* method, const QVariantList& args)
    {
        QDBusMessage msg = QDBusMessage::createMethodCall("org.xfce.Xfconf", "/org/xfce/Xfconf",
                                                          "org.xfce.Xfconf", method);
        msg.setArguments(args);
        return QDBusConnection::sessionBus().call(msg);
    }

    static void Put(const QString& property, const QVariant& value)
    {
        QDBusMessage r = Call(
            "SetProperty", {"xfce4-desktop", property, QVariant::fromValue(QDBusVariant(value))});
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    }

    static QVariant Get(const QString& property)
    {
        QDBusMessage r = Call("GetProperty", {"xfce4-desktop", property});
        if (r.type() != QDBusMessage::ReplyMessage)
            return QVariant();
        return qvariant_cast<QDBusVariant>(r.arguments().first()).variant();
    }

    // rgba1 as xfconfd keeps it: an array of variants, each a double.
    static std::vector<double> GetRgba(const QString& prefix)
    {
        const QVariant v = Get(prefix + "rgba1");
        if (v.userType() != qMetaTypeId<QDBusArgument>())
            return {};
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
        if (arg.currentSignature() != "av")
            return {};
        std::vector<double> out;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant item;
            arg >> item;
            if (item.variant().userType() != QMetaType::Double)
                return {};
            out.push_back(item.variant().toDouble());
        }
        arg.endArray();
        return out;
    }

    std::string Picture(const std::string& name)
    {
        const std::string path = m_Dir.file(name);
        EXPECT_TRUE(testenv::WriteFile(path, "BM " + name));
        return path;
    }

    static std::string s_Skip;
    testenv::PrivateHome m_Home;
    testenv::TempDir m_Dir;
    std::unique_ptr<platform::DesktopBackend> m_Backend;
};

std::string XfceDesktop::s_Skip;

TEST_F(XfceDesktop, WritesEveryMonitorAndWorkspaceItKnows)
{
    const QStringList prefixes = {"/backdrop/screen0/monitorHDMI-1/workspace0/",
                                  "/backdrop/screen0/monitorHDMI-1/workspace1/",
                                  "/backdrop/screen0/monitoreDP-1/workspace0/"};
    for (const QString& p : prefixes)
        Put(p + "last-image", QStringLiteral("/usr/share/backgrounds/old.png"));
    Put("/backdrop/single-workspace-mode", true);

    const std::string path = Picture("a b.bmp");
    struct Case {
        bool tile;
        int style;
        int imageStyle;
    } cases[] = {{false, 2, 3}, {true, 0, 2},   {false, 0, 1}, {true, 2, 2},
                 {false, 6, 4}, {false, 10, 5}, {true, 10, 2}};
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(m_Backend->Show({path, c.tile, c.style, 0x00ff8000}, &error)) << error;
        for (const QString& p : prefixes) {
            SCOPED_TRACE(p.toStdString());
            EXPECT_EQ(Get(p + "last-image").toString().toStdString(), path);
            EXPECT_EQ(Get(p + "image-style"), QVariant(c.imageStyle));
            EXPECT_EQ(Get(p + "color-style"), QVariant(0));
            const std::vector<double> rgba = GetRgba(p);
            ASSERT_EQ(rgba.size(), 4u);
            EXPECT_DOUBLE_EQ(rgba[0], 0.0);
            EXPECT_DOUBLE_EQ(rgba[1], 128 / 255.0);
            EXPECT_DOUBLE_EQ(rgba[2], 1.0);
            EXPECT_DOUBLE_EQ(rgba[3], 1.0);
        }
    }
    EXPECT_EQ(m_Backend->BackgroundColor(), 0x00ff8000u);
    std::string error;
    ASSERT_TRUE(m_Backend->SetBackgroundColor(0x00010203, &error)) << error;
    EXPECT_EQ(m_Backend->BackgroundColor(), 0x00010203u);

    // No picture: style none, and the last picture's name stays for the
    // desktop's own settings dialog.
    ASSERT_TRUE(m_Backend->Show({"", false, 0, 0}, &error)) << error;
    EXPECT_EQ(Get(prefixes[2] + "image-style"), QVariant(0));
    EXPECT_EQ(Get(prefixes[2] + "last-image").toString().toStdString(), path);
    EXPECT_FALSE(Get("/backdrop/screen0/monitor0/workspace0/image-style").isValid());
}

TEST_F(XfceDesktop, FreshDesktopGetsTheFirstWorkspace)
{
    const std::string path = Picture("b.bmp");
    std::string error;
    ASSERT_TRUE(m_Backend->Show({path, true, 0, 0x000000ff}, &error)) << error;
    const QString p = "/backdrop/screen0/monitor0/workspace0/";
    EXPECT_EQ(Get(p + "last-image").toString().toStdString(), path);
    EXPECT_EQ(Get(p + "image-style"), QVariant(2));
    EXPECT_EQ(m_Backend->BackgroundColor(), 0x000000ffu);
}

TEST_F(XfceDesktop, EachChangeOfTheTemporaryPictureHasANewName)
{
    const std::string temp = platform::DataDir() + "/tvrel$$$.bmp";
    std::string error, previous;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(testenv::WriteFile(temp, "BM " + std::to_string(i)));
        ASSERT_TRUE(m_Backend->Show({temp, false, 0, 0}, &error)) << error;
        const std::string shown =
            Get("/backdrop/screen0/monitor0/workspace0/last-image").toString().toStdString();
        EXPECT_NE(shown, temp);
        EXPECT_NE(shown, previous);
        EXPECT_EQ(testenv::ReadFile(shown), "BM " + std::to_string(i));
        struct stat st;
        if (!previous.empty()) {
            EXPECT_NE(stat(previous.c_str(), &st), 0) << "the older name stays: " << previous;
        }
        previous = shown;
    }
}

// xfconf keeps names as UTF-8 text; a name that is not cannot be sent as it
// is, so the desktop gets a copy with a name it can take.
TEST_F(XfceDesktop, NameThatIsNotUtf8IsShownThroughACopy)
{
    const std::string path = Picture("caf\xe9.bmp");
    std::string error;
    ASSERT_TRUE(m_Backend->Show({path, false, 0, 0}, &error)) << error;
    const QString shown = Get("/backdrop/screen0/monitor0/workspace0/last-image").toString();
    EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(testenv::ReadFile(shown.toStdString()), "BM caf\xe9.bmp");
}

} // namespace
