// The global hot keys while the Preferences sheet is open, on a private X
// server: another client can take the program's combination only then.

#include "app/commands.h"
#include "mainwnd/wallpaperdlg.h"
#include "modalanswerer.h"
#include "prefs/hotkeyfield.h"
#include "prefs/prefpages.h"
#include "xsession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

namespace {

template <class T> T* Find(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Tries to grab Ctrl+Alt+X on the root window as another program would;
// true when the server granted it (the grab is given back at once).
bool OtherClientGrabs(traytest::XSession& x)
{
    const xcb_keycode_t code = x.Keycode('x');
    const uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    xcb_generic_error_t* error =
        xcb_request_check(x.Conn(), xcb_grab_key_checked(x.Conn(), 1, x.Root(), mods, code,
                                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool granted = error == nullptr;
    free(error);
    if (granted)
        xcb_ungrab_key(x.Conn(), code, x.Root(), mods);
    xcb_flush(x.Conn());
    return granted;
}

TEST(PreferencesHotKeys, FreedWhileTheSheetIsOpenAndTakenBackAfterCancel)
{
    traytest::XSession x(testenv::XServer::Options{});
    if (!x.Ok())
        GTEST_SKIP() << "no X server";
    setenv("TAVREL32_HOTKEYS", "x11", 1);
    CWallpaperDlg dlg(CommandLine{});
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_NE(x.Keycode('x'), 0);
    EXPECT_FALSE(OtherClientGrabs(x));

    testenv::ModalAnswerer answers;
    bool freeWhileOpen = false;
    answers.Then([&](QWidget* w) {
        freeWhileOpen = OtherClientGrabs(x);
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
    });
    dlg.OnCommand(cmd::Preferences);
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_TRUE(freeWhileOpen);
    EXPECT_FALSE(OtherClientGrabs(x));
    unsetenv("TAVREL32_HOTKEYS");
}

// The Hot Keys page is built when its tab is first chosen: the sheet, shown
// already and placed by the window manager, grows to what the page needs, so the check box and the
// labels beside it neither cover each other nor lose their ends, in the desktop's font and in
// larger ones.
TEST(PreferencesSheet, TheHotKeysPageHasTheRoomItsLabelsNeedInAnyFont)
{
    traytest::XSession x(
        testenv::XServer::Options{.width = 1024, .height = 768, .windowManager = true});
    if (!x.Ok())
        GTEST_SKIP() << "no X server";
    const QFont original = QApplication::font();
    for (const double scale : {1.0, 1.6, 2.2}) {
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() * scale);
        QApplication::setFont(font);
        CPropertySheet sheet(QStringLiteral("Preferences"));
        sheet.AddPage(new CPropPageOptions);
        sheet.AddPage(new CPropPageWallpaperOpts);
        sheet.AddPage(new CPropPageAppearance);
        sheet.AddPage(new CPropPageJpeg);
        auto* page = new CPropPageHotkeys;
        page->m_UseWinKeys = 1;
        sheet.AddPage(page);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_TRUE(sheet.SetActivePage(4));
        QApplication::processEvents();
        auto* box = Find<QCheckBox>(page, "useWinKeysBox");
        auto* names = Find<QLabel>(page, "winKeyNamesLabel");
        auto* actions = Find<QLabel>(page, "winKeyActionsLabel");
        auto* next = Find<CHotKeyField>(page, "nextHotKeyField");
        auto inPage = [&](QWidget* w) { return QRect(w->mapTo(page, QPoint()), w->size()); };
        const QString at = QStringLiteral("font x%1").arg(scale);
        EXPECT_GE(box->width(), box->sizeHint().width()) << at.toStdString();
        EXPECT_LE(inPage(box).right(), inPage(names).left()) << at.toStdString();
        EXPECT_LE(inPage(names).right(), inPage(actions).left()) << at.toStdString();
        EXPECT_GE(names->width(), names->sizeHint().width()) << at.toStdString();
        EXPECT_GE(actions->width(), actions->sizeHint().width()) << at.toStdString();
        EXPECT_LE(inPage(actions).right(), page->width()) << at.toStdString();
        EXPECT_LE(inPage(next).right(), page->width()) << at.toStdString();
        // Still at least as wide as a full path needs.
        EXPECT_GE(sheet.width(), 400);
    }
    QApplication::setFont(original);
}

} // namespace
