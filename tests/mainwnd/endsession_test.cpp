// The Exit question and the end by a signal while dialogs are open.

#include "mainwndtest.h"

#include "app/commands.h"
#include "list/listfile.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Runs `act` on the first modal box that shows up.
void WhenModalOpens(const std::function<void(QWidget*)>& act)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(20);
}

class EndSessionTest : public MainWindowTest {
protected:
    // A named list with a change not saved yet.
    std::string ModifiedNamedList()
    {
        StoreSetting("ExitConfirmation", 1);
        Start();
        SetList({Picture("a.bmp"), Picture("b.bmp")});
        dlg->List().m_FileName = home.path() + "/named.wpr";
        dlg->List().m_Modified = 1;
        return dlg->List().m_FileName;
    }
};

TEST_F(EndSessionTest, NoToTheExitQuestionKeepsTheProgramRunning)
{
    const std::string list = ModifiedNamedList();
    QSignalSpy finished(dlg.get(), &QDialog::finished);
    QString caption;
    WhenModalOpens([&](QWidget* modal) {
        caption = modal->windowTitle();
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        box->button(QMessageBox::No)->click();
    });
    dlg->OnCommand(cmd::Exit);
    EXPECT_EQ(caption, QStringLiteral("Exit"));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(testenv::ReadFile(list).empty());
}

// The signal comes while the Exit question, and a dialog under it, are open:
// both are cancelled, the list is saved and the window ends; the question's
// cancelled answer does not run the rest of Exit.
TEST_F(EndSessionTest, ASignalWithTheExitQuestionOverADialogOpenSavesAndEnds)
{
    const std::string list = ModifiedNamedList();
    QSignalSpy finished(dlg.get(), &QDialog::finished);
    WhenModalOpens([&](QWidget*) {
        WhenModalOpens([&](QWidget* question) {
            EXPECT_TRUE(qobject_cast<QMessageBox*>(question));
            dlg->EndOnSignal();
        });
        dlg->OnCommand(cmd::Exit);
    });
    QDialog listDialog(dlg.get());
    EXPECT_EQ(listDialog.exec(), QDialog::Rejected);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    CWallpaperList saved;
    ASSERT_EQ(ReadListFile(saved, list, true, {}), ListReadResult::Read);
    EXPECT_EQ(saved.GetCount(), 2);
    EXPECT_EQ(dlg->ExitCode(), 0);
}

} // namespace
