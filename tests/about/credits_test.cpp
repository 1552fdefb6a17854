// The Credits reel: its height, dot leaders, the seamless wrap, Pause and
// Start, and the timer stopping with the dialog.

#include "about/creditsdlg.h"
#include "about/reelcontent.h"
#include "about/slotbutton.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace {

TEST(CreditsReel, HeightIsRoundedUpToWholeUnits)
{
    const std::pair<int, int> cases[] = {{234, 234}, {235, 468}, {1, 234}, {468, 468}, {0, 0}};
    for (const auto& [height, rounded] : cases)
        EXPECT_EQ(RoundReelHeight(height, 234), rounded) << height;

    // The credits themselves.
    CCreditsDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_GT(dlg.m_Reel->ReelHeight(), 0);
    EXPECT_EQ(dlg.m_Reel->ReelHeight() % 234, 0);
    EXPECT_EQ(dlg.m_Reel->Delay(), 60);
}

TEST(CreditsReel, DotLeadersFillTheGapOrNothing)
{
    // Widths rounded up to whole dots (3): name 12, address 9.
    EXPECT_EQ(DotLeaderCount(100, 11, 7, 3), (100 - 9 - 12) / 3);
    EXPECT_EQ(DotLeaderCount(21, 12, 9, 3), 0);
    // Name and address together wider than the line: none.
    EXPECT_LT(DotLeaderCount(20, 15, 10, 3), 0);
    EXPECT_EQ(DotLeaderCount(20, 15, 10, 0), 0);

    // Drawn: ink between a short name and address on a wide line.
    CSlotButton button;
    button.resize(300, 50);
    CReelContent content;
    content.SetBackgroundColour(Qt::white);
    content.AddNameRow(QStringLiteral("Ann\tTest"));
    content.SetLeftMargin(40);
    content.SetRightMargin(10);
    button.Render(content);
    const QImage& reel = button.Reel();
    int ink = 0;
    for (int y = 0; y < reel.height(); ++y)
        for (int x = 130; x < 200; ++x)
            ink += qRed(reel.pixel(x, y)) < 128;
    EXPECT_GT(ink, 0);
}

// The inner area of the button as it is painted now.
QImage InnerFrame(CSlotButton& button)
{
    return button.grab().toImage().copy(button.InnerRect()).convertToFormat(QImage::Format_RGB32);
}

TEST(CreditsReel, WrapsFromTheLastRowToRowZeroWithoutAGap)
{
    CCreditsDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CSlotButton& reel = *dlg.m_Reel;
    reel.Stop();
    const int h = reel.ReelHeight();
    reel.SetOffset(0);
    const QImage start = InnerFrame(reel);
    // Ten rows before the end: the end, then row 0 straight after it.
    const int k = 10;
    reel.SetOffset(h - k);
    const QImage nearEnd = InnerFrame(reel);
    EXPECT_EQ(nearEnd.copy(0, 0, nearEnd.width(), k),
              reel.Reel().copy(0, h - k, nearEnd.width(), k));
    EXPECT_EQ(nearEnd.copy(0, k, nearEnd.width(), nearEnd.height() - k),
              start.copy(0, 0, start.width(), start.height() - k));

    // The tick after the last row shows row 0 at the top.
    reel.SetOffset(h - 1);
    reel.OnAnimate();
    EXPECT_EQ(reel.Offset(), 0);
    EXPECT_EQ(InnerFrame(reel), start);
}

TEST(CreditsReel, PauseThenStartGoesOnFromTheSameRow)
{
    CCreditsDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CSlotButton& reel = *dlg.m_Reel;
    ASSERT_TRUE(reel.IsRunning());
    QTRY_VERIFY_WITH_TIMEOUT(reel.Offset() >= 3, 2000);

    dlg.m_PauseButton->click();
    EXPECT_FALSE(reel.IsRunning());
    EXPECT_EQ(dlg.m_PauseButton->text(), QStringLiteral("&Start"));
    const int stopped = reel.Offset();
    QTest::qWait(200);
    EXPECT_EQ(reel.Offset(), stopped);

    dlg.m_PauseButton->click();
    EXPECT_TRUE(reel.IsRunning());
    EXPECT_EQ(dlg.m_PauseButton->text(), QStringLiteral("&Pause"));
    QTRY_VERIFY_WITH_TIMEOUT(reel.Offset() > stopped, 2000);
    EXPECT_LT(reel.Offset(), stopped + 20);
}

TEST(CreditsReel, ClosingStopsTheTimer)
{
    CCreditsDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ASSERT_TRUE(dlg.m_Reel->IsRunning());
    dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.m_Reel->IsRunning());
    const int offset = dlg.m_Reel->Offset();
    QTest::qWait(150);
    EXPECT_EQ(dlg.m_Reel->Offset(), offset);
}

} // namespace
