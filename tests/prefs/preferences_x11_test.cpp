// The global hot keys while the Preferences sheet is open, on a private X
// server: another client can take the program's combination only then.

#include "app/commands.h"
#include "mainwnd/wallpaperdlg.h"
#include "modalanswerer.h"
#include "xsession.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <xcb/xcb.h>

namespace {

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

} // namespace
