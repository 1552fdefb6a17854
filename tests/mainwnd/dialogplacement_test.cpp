// Where dialogs and message boxes appear: over the window they belong to
// while it is on the screen, over the screen while the main window is hidden.

#include "mainwndtest.h"

#include "mainwnd/dialogplacement.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

TEST(DialogPlacement, CentredOverTheWindowOrTheScreenAndKeptOnTheScreen)
{
    const QRect screen(0, 0, 1024, 738);
    const struct {
        QSize dialog;
        QMargins frame;
        QRect over;
        QPoint expected;
    } cases[] = {
        // Over a window: the frame counts into the dialog's size.
        {{200, 100}, {}, {100, 100, 400, 300}, {200, 200}},
        {{200, 100}, {1, 20, 1, 1}, {100, 100, 400, 300}, {199, 189}},
        // No window to go over: the screen.
        {{360, 114}, {}, {}, {332, 312}},
        // A window in the corner would push the dialog off the screen.
        {{300, 200}, {}, {-200, -100, 200, 150}, {0, 0}},
        {{300, 200}, {}, {900, 650, 300, 200}, {724, 538}},
        // Larger than the screen: the title bar stays on it.
        {{1200, 900}, {}, {}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDialogPlacement::CentredPosition(c.dialog, c.frame, c.over, screen), c.expected)
            << c.over.x() << "," << c.over.y() << " " << c.dialog.width();
}

class DialogPlacementWindow : public MainWindowTest {
protected:
    // The top-left corner a message box shown now has.
    QPoint BoxPosition(QWidget* parent)
    {
        QPoint at(-1, -1);
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                at = box->pos();
                m_BoxSize = box->frameGeometry().size();
                box->accept();
            }
        });
        QMessageBox::information(parent, QStringLiteral("Tavrel 32"), QStringLiteral("Text"));
        return at;
    }
    QSize m_BoxSize;
};

TEST_F(DialogPlacementWindow, BoxesGoOverTheMainWindowOrOverTheScreenWhileItIsHidden)
{
    Start({}, false);
    dlg->setGeometry(20, 30, 372, 254);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    // Not shown yet (a start-up message): the screen's middle, not the
    // corner the window has not been shown at.
    const auto overScreen = [&] {
        return QPoint(screen.x() + (screen.width() - m_BoxSize.width()) / 2,
                      screen.y() + (screen.height() - m_BoxSize.height()) / 2);
    };
    QPoint at = BoxPosition(dlg.get());
    EXPECT_EQ(at, overScreen());

    // Shown: its own middle.
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    at = BoxPosition(dlg.get());
    const QRect frame = dlg->frameGeometry();
    EXPECT_EQ(at, QPoint(frame.x() + (frame.width() - m_BoxSize.width()) / 2,
                         frame.y() + (frame.height() - m_BoxSize.height()) / 2));

    // A box without a parent goes over the main window too.
    at = BoxPosition(nullptr);
    EXPECT_EQ(at, QPoint(frame.x() + (frame.width() - m_BoxSize.width()) / 2,
                         frame.y() + (frame.height() - m_BoxSize.height()) / 2));

    // Hidden in the tray again: the screen.
    dlg->hide();
    at = BoxPosition(dlg.get());
    EXPECT_EQ(at, overScreen());
}

} // namespace
