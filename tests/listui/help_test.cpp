// The help pages and the Help commands: every link of every page leads to a
// page (and place) that exists, and each command hands its page to the
// desktop's opener.

#include "../mainwnd/mainwndtest.h"

#include "app/commands.h"
#include "listui/helpfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

QString ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

TEST(HelpPages, EveryLinkLeadsToAnExistingPageAndPlace)
{
    const QString dir = FindHelpDirectory();
    ASSERT_FALSE(dir.isEmpty());
    const QStringList pages = QDir(dir).entryList({QStringLiteral("*.html")});
    ASSERT_GE(pages.size(), 10);
    const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    for (const QString& page : pages) {
        const QString text = ReadAll(dir + QLatin1Char('/') + page);
        // No page is empty: each has a title and a real text.
        EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << page.toStdString();
        EXPECT_GT(QString(text).remove(tags).simplified().size(), 300) << page.toStdString();
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            const QString file = target.section(QLatin1Char('#'), 0, 0);
            const QString anchor = target.section(QLatin1Char('#'), 1);
            ASSERT_TRUE(QFile::exists(dir + QLatin1Char('/') + file))
                << page.toStdString() << " -> " << target.toStdString();
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(ReadAll(dir + QLatin1Char('/') + file)
                                .contains(QStringLiteral("id=\"%1\"").arg(anchor)))
                    << page.toStdString() << " -> " << target.toStdString();
            }
        }
    }
}

// An xdg-open on PATH that writes its argument down and ends with the given code.
class HelpCommands : public MainWindowTest {
protected:
    void SetUp() override
    {
        m_Bin = home.path() + "/bin";
        std::filesystem::create_directories(m_Bin);
        m_Log = home.path() + "/opened.txt";
        m_OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (m_Bin + ":" + m_OldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", m_OldPath.c_str(), 1); }
    void Opener(int exitCode)
    {
        const std::string path = m_Bin + "/xdg-open";
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_Log << "'\nexit "
                            << exitCode << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    QStringList Opened() const
    {
        QFile f(QString::fromStdString(m_Log));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    std::string m_Bin, m_Log, m_OldPath;
};

TEST_F(HelpCommands, EachCommandOpensItsPage)
{
    Opener(0);
    StoreSetting("StartMinimized", 0);
    Start();
    const QString dir = FindHelpDirectory();
    const std::pair<int, const char*> cases[] = {
        {cmd::HelpContents, "index.html"},
        {cmd::HelpSearch, "keywords.html"},
        {cmd::HelpKeyboard, "keyboard.html"},
    };
    QStringList expected;
    for (const auto& [command, page] : cases) {
        dlg->OnCommand(command);
        expected << dir + QLatin1Char('/') + QLatin1String(page);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Opened().size() == expected.size(); }, 5000));
    }
    EXPECT_EQ(Opened(), expected);
}

TEST_F(HelpCommands, NoBrowserNamesThePageInAMessage)
{
    Opener(3); // xdg-open: no program for the file
    StoreSetting("StartMinimized", 0);
    Start();
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    poll.start(20);
    dlg->OnCommand(cmd::HelpKeyboard);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
    EXPECT_TRUE(shown.contains(FindHelpDirectory() + QStringLiteral("/keyboard.html")))
        << shown.toStdString();
}

} // namespace
