#include "app/commandline.h"
#include "app/commands.h"
#include "list/imagefixtures.h"
#include "mainwnd/wallpaperdlg.h"
#include "platform/registry.h"
#include "scan/scandisksdlg.h"
#include "scan/scanroots.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Command 1009 in the real main window: the scan starts in a folder the test
// made, as the start folder of the root "/", the only root ticked.
class ScanDisksWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
            key.WriteDword("StartMinimized", 0);
            key.WriteString(ScanDirValueName("/"), tree.path());
            key.WriteString("SelectedScanDrives", EncodeTickedRoots({"/"}));
        }
        dlg = std::make_unique<CWallpaperDlg>(CommandLine{});
        dlg->OnInitDialog();
        dlg->show();
        dlg->List().SetCount(0);
        dlg->List().m_Modified = 0;
        dlg->FillListBox();
    }

    std::string Bmp(const std::string& name)
    {
        const std::string path = tree.file(name);
        fs::create_directories(fs::path(path).parent_path());
        testenv::WriteFile(path, fixtures::BmpHeader(4, 2, 24, 78));
        return path;
    }

    // Opens Scan Disks, scans with overlapping patterns and closes it with
    // the button named.
    void ScanAndClose(const char* closeButton)
    {
        QTimer::singleShot(0, [closeButton] {
            auto* scan = qobject_cast<CScanDisksDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(scan, nullptr);
            scan->findChild<QCheckBox*>("customCheck")->setChecked(true);
            scan->findChild<QLineEdit*>("customEdit")->setText("*.bmp;a*");
            scan->UpdateScanControls();
            scan->OnScan();
            scan->findChild<QPushButton*>(closeButton)->click();
        });
        dlg->OnCommand(cmd::ScanDisks);
    }

    std::vector<std::string> Paths() const
    {
        std::vector<std::string> p;
        for (const CWallpaperEntry& e : dlg->List())
            p.push_back(e.m_Path);
        return p;
    }

    testenv::PrivateHome home;
    testenv::TempDir tree;
    std::unique_ptr<CWallpaperDlg> dlg;
};

TEST_F(ScanDisksWindow, OkAddsWhatWasFoundOnceAndSkipsWhatTheListHas)
{
    const std::string known = Bmp("a1.bmp");
    const std::string deep = Bmp("Sub/b.bmp");
    const std::string twice = Bmp("a2.bmp");
    // Pictures whose names the list file could not keep on one line.
    Bmp("a two\nlines.bmp");
    Bmp("Sub/cr\r.bmp");
    dlg->List().Add(CWallpaperEntry(known));
    dlg->FillListBox();

    ScanAndClose("okButton");
    EXPECT_EQ(Paths(), (std::vector<std::string>{known, deep, twice}));
    EXPECT_EQ(dlg->List().m_Modified, 1);
}

TEST_F(ScanDisksWindow, CancelAfterAScanDropsTheResultsButKeepsTheRoots)
{
    Bmp("a.bmp");
    ScanAndClose("cancelButton");
    EXPECT_EQ(dlg->List().GetCount(), 0);
    EXPECT_EQ(dlg->List().m_Modified, 0);
    const CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    std::string ticked, start;
    EXPECT_TRUE(key.ReadString("SelectedScanDrives", ticked, 65536));
    EXPECT_EQ(ticked, EncodeTickedRoots({"/"}));
    EXPECT_TRUE(key.ReadString(ScanDirValueName("/"), start, 65536));
    EXPECT_EQ(start, tree.path());
}

// The scan runs beside the interface: the main window's countdown goes on
// while a slow disk is being walked.
TEST_F(ScanDisksWindow, TheCountdownGoesOnDuringAScan)
{
    for (int i = 0; i < 150; ++i)
        fs::create_directories(tree.file("d" + std::to_string(i)));
    dlg->Settings().Timeout = 3600;
    dlg->Settings().Suspended = 0;
    const int before = dlg->Settings().Seconds;
    int during = before;
    QTimer::singleShot(0, [&] {
        auto* scan = qobject_cast<CScanDisksDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(scan, nullptr);
        // About 1.5 s for the walk.
        scan->m_Yield = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return ScanPumpMessages();
        };
        scan->OnScan();
        during = dlg->Settings().Seconds;
        scan->findChild<QPushButton*>("cancelButton")->click();
    });
    dlg->OnCommand(cmd::ScanDisks);
    EXPECT_GE(during - before, 1);
}

} // namespace
