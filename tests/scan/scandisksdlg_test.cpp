#include "list/imagefixtures.h"
#include "mainwnd/pathlabel.h"
#include "platform/registry.h"
#include "scan/fixedchecklistbox.h"
#include "scan/scandisksdlg.h"
#include "scan/selectdirdlg.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string Stored(const std::string& name)
{
    const CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    std::string v;
    return key.ReadString(name, v, 65536) ? v : std::string("<missing>");
}

bool HasDword(const std::string& name)
{
    const CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    uint32_t v;
    return key.ReadDword(name, v);
}

void Store(const std::string& name, const std::string& value)
{
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
    key.WriteString(name, value);
}

// Runs fn from the event loop as soon as ready() holds; gives up after 10 s.
void When(std::function<bool()> ready, std::function<void()> fn)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (!ready() && clock->elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        fn();
    });
    timer->start(5);
}

QMessageBox* ActiveMessageBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

class ScanDisksDlgTest : public ::testing::Test {
protected:
    testenv::PrivateHome home;
    testenv::TempDir disks;

    std::string Root(const std::string& name)
    {
        const std::string p = disks.file(name);
        fs::create_directories(p);
        return p;
    }
    std::string Bmp(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        testenv::WriteFile(path, fixtures::BmpHeader(4, 2, 24, 78));
        return path;
    }
    std::unique_ptr<CScanDisksDlg> Open(std::vector<ScanRoot> roots)
    {
        auto dlg = std::make_unique<CScanDisksDlg>(results, nullptr, std::move(roots));
        dlg->show();
        return dlg;
    }
    template <class T> static T* Child(QWidget* dlg, const char* name)
    {
        T* w = dlg->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static std::vector<bool> Ticks(QWidget* dlg)
    {
        auto* list = Child<CFixedCheckListBox>(dlg, "driveList");
        std::vector<bool> t;
        for (int i = 0; i < list->count(); ++i)
            t.push_back(list->IsChecked(i));
        return t;
    }
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> p;
        for (const CWallpaperEntry& e : results)
            p.push_back(e.m_Path);
        return p;
    }

    CWallpaperList results;
};

TEST_F(ScanDisksDlgTest, FirstOpenTicksTheTypesAndTheFixedRoots)
{
    const std::string a = Root("a"), b = Root("b"), c = Root("c");
    auto dlg = Open({{c, true}, {a, true}, {b, false}});
    EXPECT_EQ(dlg->windowTitle(), "Scan Disks");
    for (const char* box : {"bmpCheck", "jpgCheck", "pngCheck", "gifCheck"}) {
        EXPECT_TRUE(Child<QCheckBox>(dlg.get(), box)->isChecked()) << box;
        EXPECT_TRUE(Child<QCheckBox>(dlg.get(), box)->isEnabled()) << box;
    }
    EXPECT_FALSE(Child<QCheckBox>(dlg.get(), "customCheck")->isChecked());
    auto* custom = Child<QLineEdit>(dlg.get(), "customEdit");
    EXPECT_EQ(custom->text(), "*.bmp;*.rle;*.jpg;*.jpe;*.jpeg;*.png;*.gif;*.webp;*.svg;*.svgz;"
                              "*.avif;*.jxl;*.heic;*.heif;*.hif");
    EXPECT_FALSE(custom->isEnabled());

    auto* list = Child<CFixedCheckListBox>(dlg.get(), "driveList");
    ASSERT_EQ(list->count(), 3);
    // Lines in mount-point order, each with its start folder after a tab.
    EXPECT_EQ(list->item(0)->text(), QString::fromStdString(a + "\t/"));
    EXPECT_EQ(list->item(1)->text(), QString::fromStdString(b + "\t/"));
    EXPECT_EQ(list->item(2)->text(), QString::fromStdString(c + "\t/"));
    EXPECT_EQ(Ticks(dlg.get()), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(Child<QLineEdit>(dlg.get(), "searchDirEdit")->text(),
              QString::fromStdString(a + "/"));
    EXPECT_TRUE(Child<QPushButton>(dlg.get(), "scanButton")->isDefault());
    EXPECT_EQ(Child<QLabel>(dlg.get(), "countLabel")->text(), "0");
    EXPECT_FALSE(Child<QWidget>(dlg.get(), "scanningGroup")->isEnabled());
    EXPECT_EQ(Child<QPushButton>(dlg.get(), "scanButton")->toolTip(), "Commence scanning");
}

TEST_F(ScanDisksDlgTest, AStoredTickedSetAndStartFoldersAreShown)
{
    const std::string c = Root("c"), d = Root("d e");
    Store("SelectedScanDrives", EncodeTickedRoots({d}));
    Store(ScanDirValueName(d), "/Photos");
    auto dlg = Open({{c, true}, {d, false}});
    EXPECT_EQ(Ticks(dlg.get()), (std::vector<bool>{false, true}));
    auto* list = Child<CFixedCheckListBox>(dlg.get(), "driveList");
    EXPECT_EQ(list->item(1)->text(), QString::fromStdString(d + "\t/Photos"));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(Child<QLineEdit>(dlg.get(), "searchDirEdit")->text(),
              QString::fromStdString(d + "/Photos"));
    // The second column starts past the widest mount point.
    EXPECT_GT(list->ColumnX(), list->fontMetrics().horizontalAdvance(QString::fromStdString(d)));
}

TEST_F(ScanDisksDlgTest, ScanIsPossibleOnlyWithSomethingToLookFor)
{
    auto dlg = Open({{Root("a"), true}});
    auto* scan = Child<QPushButton>(dlg.get(), "scanButton");
    auto* customBox = Child<QCheckBox>(dlg.get(), "customCheck");
    auto* custom = Child<QLineEdit>(dlg.get(), "customEdit");
    customBox->click();
    EXPECT_TRUE(custom->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(dlg.get(), "bmpCheck")->isEnabled());
    custom->clear();
    EXPECT_FALSE(scan->isEnabled());
    QTest::keyClicks(custom, "x");
    EXPECT_TRUE(scan->isEnabled());

    customBox->click();
    EXPECT_FALSE(custom->isEnabled());
    for (const char* box : {"bmpCheck", "jpgCheck", "pngCheck", "gifCheck"}) {
        EXPECT_TRUE(scan->isEnabled()) << box;
        Child<QCheckBox>(dlg.get(), box)->click();
    }
    EXPECT_FALSE(scan->isEnabled());
}

TEST_F(ScanDisksDlgTest, AScanCollectsProbedImagesInWalkOrderAndStoresTheRoots)
{
    const std::string a = Root("a"), b = Root("b"), c = Root("c");
    Bmp(a + "/top.bmp");
    Bmp(a + "/Sub/deep.bmp");
    testenv::WriteFile(a + "/empty.BMP", "");
    testenv::WriteFile(a + "/not.bmp", "text");
    Bmp(b + "/unticked.bmp");
    Bmp(c + "/Start/c.bmp");
    Bmp(c + "/outside.bmp");
    Store(ScanDirValueName(c), "/Start");
    Store("SelectedScanDrives", EncodeTickedRoots({a, c}));
    auto dlg = Open({{a, true}, {b, true}, {c, true}});
    // Overlapping patterns: a file found twice is counted twice.
    Child<QCheckBox>(dlg.get(), "customCheck")->click();
    Child<QLineEdit>(dlg.get(), "customEdit")->setText("*.bmp; top.*");

    QTest::mouseClick(Child<QPushButton>(dlg.get(), "scanButton"), Qt::LeftButton);
    EXPECT_EQ(Paths(), (std::vector<std::string>{a + "/Sub/deep.bmp", a + "/top.bmp",
                                                 a + "/top.bmp", c + "/Start/c.bmp"}));
    EXPECT_EQ(Child<QLabel>(dlg.get(), "countLabel")->text(), "4");
    EXPECT_TRUE(dlg->IsIdle());
    EXPECT_TRUE(Child<QPushButton>(dlg.get(), "okButton")->isDefault());
    EXPECT_EQ(Child<QPushButton>(dlg.get(), "cancelButton")->text(), "&Cancel");
    EXPECT_TRUE(Child<QLabel>(dlg.get(), "statusLabel")->text().isEmpty());

    EXPECT_EQ(Stored("SelectedScanDrives"), EncodeTickedRoots({a, c}));
    EXPECT_EQ(Stored(ScanDirValueName(a)), "/");
    EXPECT_EQ(Stored(ScanDirValueName(b)), "/");
    EXPECT_EQ(Stored(ScanDirValueName(c)), "/Start");
    // The type choices wait for OK.
    EXPECT_FALSE(HasDword("FindCustomFiles"));
    EXPECT_EQ(Stored("CustomFindStr"), "<missing>");

    // Cancel after a scan: closed without the choices being written.
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(HasDword("FindCustomFiles"));
    EXPECT_EQ(Stored("SelectedScanDrives"), EncodeTickedRoots({a, c}));
}

TEST_F(ScanDisksDlgTest, OkStoresTheTypeChoices)
{
    auto dlg = Open({{Root("a"), true}});
    Child<QCheckBox>(dlg.get(), "pngCheck")->click();
    Child<QCheckBox>(dlg.get(), "customCheck")->click();
    Child<QLineEdit>(dlg.get(), "customEdit")->setText("*.tga");
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "okButton"), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    const struct {
        const char* name;
        uint32_t value;
    } expected[] = {{"FindBmpFiles", 1},
                    {"FindJpgFiles", 1},
                    {"FindPngFiles", 0},
                    {"FindGifFiles", 1},
                    {"FindCustomFiles", 1}};
    for (const auto& e : expected) {
        uint32_t v = 99;
        EXPECT_TRUE(key.ReadDword(e.name, v));
        EXPECT_EQ(v, e.value) << e.name;
    }
    EXPECT_EQ(Stored("CustomFindStr"), "*.tga");
    // The next open shows them.
    CWallpaperList again;
    CScanDisksDlg next(again, nullptr, {{Root("a"), true}});
    EXPECT_FALSE(Child<QCheckBox>(&next, "pngCheck")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&next, "customCheck")->isChecked());
}

TEST_F(ScanDisksDlgTest, StopDuringTheFirstRootEndsTheScanThere)
{
    const std::string a = Root("a"), b = Root("b");
    for (int i = 0; i < 200; ++i)
        Bmp(a + "/d" + std::to_string(i) + "/x.bmp");
    Bmp(b + "/b.bmp");
    Store(ScanDirValueName(b), "/old");
    fs::create_directories(b + "/old");
    Bmp(b + "/old/b.bmp");
    auto dlg = Open({{a, true}, {b, true}});
    // A slow disk, so that the user has time to press Stop.
    dlg->m_Yield = [] {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        return ScanPumpMessages();
    };
    auto* cancel = Child<QPushButton>(dlg.get(), "cancelButton");
    auto* count = Child<QLabel>(dlg.get(), "countLabel");
    QString stopText;
    bool stopWasDefault = false, okEnabled = true;
    QString question, caption, folderShown;
    When([&] { return count->text().toInt() >= 3; },
         [&] {
             stopText = cancel->text();
             stopWasDefault = cancel->isDefault();
             okEnabled = Child<QPushButton>(dlg.get(), "okButton")->isEnabled();
             folderShown = Child<CPathLabel>(dlg.get(), "scanningPathLabel")->FullText();
             When([] { return ActiveMessageBox() != nullptr; },
                  [&] {
                      QMessageBox* box = ActiveMessageBox();
                      question = box->text();
                      caption = box->windowTitle();
                      box->button(QMessageBox::Yes)->click();
                  });
             QTest::keyClick(dlg.get(), Qt::Key_Escape);
         });
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "scanButton"), Qt::LeftButton);

    EXPECT_EQ(stopText, "Sto&p");
    EXPECT_TRUE(stopWasDefault);
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(folderShown.startsWith(QString::fromStdString(a + "/d")))
        << folderShown.toStdString();
    EXPECT_EQ(question, "Do you want to stop looking for image files?");
    EXPECT_EQ(caption, "Scan Disks");
    // What was found stays; the second root was not scanned, nor its start
    // folder written again.
    EXPECT_GE(results.GetCount(), 3);
    EXPECT_LT(results.GetCount(), 200);
    for (const std::string& p : Paths())
        EXPECT_EQ(p.rfind(a, 0), 0u) << p;
    EXPECT_EQ(Child<QLabel>(dlg.get(), "countLabel")->text(), QString::number(results.GetCount()));
    EXPECT_EQ(Stored("SelectedScanDrives"), EncodeTickedRoots({a}));
    EXPECT_EQ(Stored(ScanDirValueName(b)), "/old");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->IsIdle());
    EXPECT_EQ(cancel->text(), "&Cancel");
}

TEST_F(ScanDisksDlgTest, NoOrCancelToTheStopQuestionLetsTheScanGoOn)
{
    const std::string a = Root("a");
    for (int i = 0; i < 40; ++i)
        Bmp(a + "/d" + std::to_string(i) + "/x.bmp");
    auto dlg = Open({{a, true}});
    dlg->m_Yield = [] {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        return ScanPumpMessages();
    };
    auto* count = Child<QLabel>(dlg.get(), "countLabel");
    When([&] { return count->text().toInt() >= 1; },
         [&] {
             When([] { return ActiveMessageBox() != nullptr; },
                  [] { ActiveMessageBox()->button(QMessageBox::No)->click(); });
             QTest::mouseClick(Child<QPushButton>(dlg.get(), "cancelButton"), Qt::LeftButton);
         });
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "scanButton"), Qt::LeftButton);
    EXPECT_EQ(results.GetCount(), 40);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(ScanDisksDlgTest, BrowseSetsTheStartFolderAndKeepsTheTick)
{
    const std::string a = Root("a"), b = Root("b");
    fs::create_directories(a + "/Photos/2024");
    auto dlg = Open({{a, true}, {b, false}});
    auto* list = Child<CFixedCheckListBox>(dlg.get(), "driveList");
    list->setCurrentRow(0);

    QString title;
    int refusals = 0;
    When([] { return qobject_cast<CSelectDirDlg*>(QApplication::activeModalWidget()); },
         [&] {
             auto* chooser = qobject_cast<CSelectDirDlg*>(QApplication::activeModalWidget());
             title = chooser->windowTitle();
             // A folder of another root is refused and the chooser stays.
             chooser->setDirectory(QString::fromStdString(b));
             When([] { return ActiveMessageBox() != nullptr; },
                  [&, chooser] {
                      ++refusals;
                      ActiveMessageBox()->accept();
                      When([chooser] { return QApplication::activeModalWidget() == chooser; },
                           [chooser, a] {
                               chooser->setDirectory(QString::fromStdString(a + "/Photos/2024"));
                               chooser->accept();
                           });
                  });
             chooser->accept();
         });
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "browseButton"), Qt::LeftButton);

    EXPECT_EQ(title, "Select Directory");
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(list->item(0)->text(), QString::fromStdString(a + "\t/Photos/2024"));
    EXPECT_TRUE(list->IsChecked(0));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(Child<QLineEdit>(dlg.get(), "searchDirEdit")->text(),
              QString::fromStdString(a + "/Photos/2024"));
    EXPECT_EQ(dlg->Records()[0].startDirectory, "/Photos/2024");
}

TEST(BrowseForDirectory, GivesTheFolderWithoutAFinalSlash)
{
    testenv::TempDir tmp;
    fs::create_directories(tmp.file("Photos/Sub"));
    const struct {
        std::string start, open, result;
    } cases[] = {
        {tmp.path(), "", tmp.path()},
        {tmp.file("Photos"), tmp.file("Photos/Sub/"), tmp.file("Photos/Sub")},
        {"/", "/", "/"},
    };
    for (const auto& c : cases) {
        When([] { return qobject_cast<CSelectDirDlg*>(QApplication::activeModalWidget()); },
             [&] {
                 auto* chooser = qobject_cast<CSelectDirDlg*>(QApplication::activeModalWidget());
                 if (!c.open.empty())
                     chooser->setDirectory(QString::fromStdString(c.open));
                 chooser->accept();
             });
        std::string path = c.start;
        EXPECT_TRUE(BrowseForDirectory(path, nullptr, c.start == "/" ? "/" : tmp.path()));
        EXPECT_EQ(path, c.result);
    }
    When([] { return qobject_cast<CSelectDirDlg*>(QApplication::activeModalWidget()); },
         [] { QApplication::activeModalWidget()->close(); });
    std::string path = tmp.path();
    EXPECT_FALSE(BrowseForDirectory(path, nullptr, tmp.path()));
    EXPECT_EQ(path, tmp.path());
}

} // namespace
