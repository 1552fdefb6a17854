#include "list/listfile.h"
#include "listui/filenotfounddlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the dialog and answers it from a timer, as a user would; a dialog
// that ignores the answer is ended with -1 rather than hanging the test.
int Answer(CFileNotFoundDlg& dlg, const std::function<void(QDialog*)>& answer)
{
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        answer(modal);
        if (modal->isVisible())
            QTimer::singleShot(2000, modal, [modal] { modal->done(-1); });
    });
    return dlg.DoModal();
}

TEST(FileNotFoundDlg, Looks)
{
    CFileNotFoundDlg dlg("/pics/100% sure/%s%d<b>x</b>.bmp");
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Warning");

    auto* message = dlg.findChild<QLabel*>("messageLabel");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text().remove(QChar(0x200B)),
              "File /pics/100% sure/%s%d<b>x</b>.bmp no longer exists.\n\n"
              "Do you want to leave it in the file list?");
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    auto* icon = dlg.findChild<QLabel*>("warningIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    const char* names[] = {"leaveButton", "leaveAllButton", "removeButton", "removeAllButton"};
    const char* labels[] = {"&Leave", "Lea&ve All", "&Remove", "Remove &All"};
    int lastX = -1;
    for (int i = 0; i < 4; ++i) {
        auto* button = dlg.findChild<QPushButton*>(names[i]);
        ASSERT_NE(button, nullptr) << names[i];
        EXPECT_EQ(button->text(), labels[i]);
        EXPECT_EQ(button->isDefault(), i == 0) << names[i];
        EXPECT_GT(button->x(), lastX) << names[i];
        lastX = button->x();
    }
}

// A long path, with or without folders, wraps: the dialog stays on the
// screen with its buttons, and the text still reads as the path.
TEST(FileNotFoundDlg, ALongPathWrapsSoTheButtonsStayOnTheScreen)
{
    std::string deep;
    for (int i = 0; i < 12; ++i)
        deep += "/a-rather-long-folder-name-" + std::to_string(i);
    for (const std::string& path : {"/" + std::string(600, 'x') + ".bmp", deep + "/sea.bmp"}) {
        CFileNotFoundDlg dlg(path);
        dlg.show();
        const QRect screen = dlg.screen()->availableGeometry();
        EXPECT_LE(dlg.width(), screen.width());
        auto* remove = dlg.findChild<QPushButton*>("removeAllButton");
        ASSERT_NE(remove, nullptr);
        EXPECT_LE(remove->mapTo(&dlg, QPoint(remove->width(), 0)).x(), dlg.width());
        auto* message = dlg.findChild<QLabel*>("messageLabel");
        EXPECT_TRUE(message->text().remove(QChar(0x200B)).contains(QString::fromStdString(path)));
    }
}

// The longest path a list can hold would still make the box taller than a
// screen: its middle is left out, its start and file name stay, and the
// whole path is the tooltip.
TEST(FileNotFoundDlg, APathOfThousandsOfCharactersIsShortenedInTheMiddle)
{
    std::string path;
    while (path.size() < 4000)
        path += "/folder-" + std::to_string(path.size());
    path += "/the-picture.bmp";
    CFileNotFoundDlg dlg(path);
    dlg.show();
    const QRect screen = dlg.screen()->availableGeometry();
    EXPECT_LE(dlg.height(), screen.height() / 2);
    EXPECT_LE(dlg.width(), screen.width());
    auto* message = dlg.findChild<QLabel*>("messageLabel");
    ASSERT_NE(message, nullptr);
    const QString shown = message->text().remove(QChar(0x200B));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("File /folder-0/folder-"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("/the-picture.bmp no longer exists.")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LT(shown.size(), 1200);
    QString tip = message->toolTip().remove(QChar(0x200B));
    tip.remove(QStringLiteral("<p>")).remove(QStringLiteral("</p>"));
    EXPECT_EQ(tip, QString::fromStdString(path));
}

std::function<void(QDialog*)> Mnemonic(Qt::Key key)
{
    return [key](QDialog* d) {
        // Mnemonics are shortcuts of the active window.
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        QTest::keyClick(d, key, Qt::AltModifier);
    };
}

TEST(FileNotFoundDlg, Answers)
{
    struct {
        const char* what;
        std::function<void(QDialog*)> answer;
        int result;
    } cases[] = {
        {"Leave", [](QDialog* d) { d->findChild<QPushButton*>("leaveButton")->click(); },
         kMissingLeave},
        {"Leave All", [](QDialog* d) { d->findChild<QPushButton*>("leaveAllButton")->click(); },
         kMissingLeaveAll},
        {"Remove", [](QDialog* d) { d->findChild<QPushButton*>("removeButton")->click(); },
         kMissingRemove},
        {"Remove All", [](QDialog* d) { d->findChild<QPushButton*>("removeAllButton")->click(); },
         kMissingRemoveAll},
        {"Alt+L", Mnemonic(Qt::Key_L), kMissingLeave},
        {"Alt+V", Mnemonic(Qt::Key_V), kMissingLeaveAll},
        {"Alt+R", Mnemonic(Qt::Key_R), kMissingRemove},
        {"Alt+A", Mnemonic(Qt::Key_A), kMissingRemoveAll},
        {"Enter", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, kMissingLeave},
        {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, kMissingClosed},
        {"close box", [](QDialog* d) { d->close(); }, kMissingClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        CFileNotFoundDlg dlg("/gone.bmp", &owner);
        EXPECT_EQ(dlg.parentWidget(), &owner);
        EXPECT_EQ(Answer(dlg, c.answer), c.result);
    }
}

} // namespace
