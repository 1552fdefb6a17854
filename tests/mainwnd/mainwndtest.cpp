#include "mainwndtest.h"

#include "app/appsettings.h"
#include "engine/applier.h"
#include "listui/wallpaperlistbox.h"
#include "platform/registry.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <filesystem>

namespace {

class CRecordingDesktop : public platform::DesktopBackend {
public:
    explicit CRecordingDesktop(std::shared_ptr<std::vector<std::string>> shown)
        : m_Shown(std::move(shown))
    {}
    std::string Name() const override { return "recording"; }
    bool Show(const platform::DesktopPicture& picture, std::string*) override
    {
        m_Shown->push_back(picture.path);
        return true;
    }

private:
    std::shared_ptr<std::vector<std::string>> m_Shown;
};

} // namespace

MainWindowTest::MainWindowTest()
{
    platform::SetActiveDesktop(std::make_unique<CRecordingDesktop>(m_Shown));
    platform::SetScreenSizeOverride({1024, 768});
    SetCurrentWallpaperSource("");
}

MainWindowTest::~MainWindowTest()
{
    dlg.reset();
    platform::SetActiveDesktop(nullptr);
    platform::SetScreenSizeOverride({0, 0});
}

void MainWindowTest::StoreSetting(const std::string& name, uint32_t value)
{
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
    ASSERT_TRUE(key.WriteDword(name, value));
    ASSERT_TRUE(key.Flush());
}

CWallpaperDlg& MainWindowTest::Start(const CommandLine& commandLine, bool show)
{
    dlg = std::make_unique<CWallpaperDlg>(commandLine);
    dlg->OnInitDialog();
    if (show) {
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    return *dlg;
}

std::string MainWindowTest::Picture(const std::string& name)
{
    const std::string dir = home.path() + "/pictures";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name;
    std::filesystem::copy_file(testenv::DataPath("engine/quad.bmp"), path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
}

void MainWindowTest::SetList(const std::vector<std::string>& paths)
{
    CWallpaperList& list = dlg->List();
    list.SetCount(0);
    for (const std::string& path : paths) {
        if (std::filesystem::exists(path)) {
            list.Add(CWallpaperEntry(path));
        } else {
            CWallpaperEntry entry;
            entry.m_Path = path;
            entry.m_ImageType = kImageTypeBmp;
            list.Add(entry);
        }
    }
    dlg->FillListBox();
}

void MainWindowTest::Select(const std::vector<int>& rows)
{
    dlg->m_ListBox->SelectRows(rows);
}

QString MainWindowTest::TimeLeftText() const
{
    return Child<QLabel>("timeLeftLabel")->text();
}

std::vector<char> Mnemonics(const QWidget* page)
{
    QStringList texts;
    for (const QAbstractButton* b : page->findChildren<QAbstractButton*>())
        texts << b->text();
    for (const QGroupBox* g : page->findChildren<QGroupBox*>())
        texts << g->title();
    std::vector<char> out;
    for (const QString& text : texts) {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != QLatin1Char('&'))
                continue;
            if (text[i + 1] != QLatin1Char('&')) {
                out.push_back(text[i + 1].toLower().toLatin1());
                break;
            }
            ++i;
        }
    }
    return out;
}
