#include "mainwnd/wallpaperdlg.h"

#include "app/commands.h"
#include "engine/applier.h"
#include "platform/autostart.h"
#include "prefs/prefpages.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

// The Preferences command: the sheet edits copies of the settings, and only
// OK puts them back and makes the window follow them.

bool CWallpaperDlg::OnPrefsCommand(int id)
{
    switch (id) {
    case cmd::Preferences:
        OnPreferences();
        return true;
    case cmd::Properties:
        OnProperties();
        return true;
    default:
        return false;
    }
}

void CWallpaperDlg::OnPreferences()
{
    AppSettings& s = m_Settings;
    CPropertySheet sheet(tr("Preferences"), this);

    auto* view = new CPropPageOptions;
    view->m_HideWhenMinimized = s.HideWhenMinimized;
    view->m_ViewToolBar = s.ViewToolBar;
    view->m_ShowTooltips = s.ShowTooltips;
    view->m_StartMinimized = s.StartMinimized;
    view->m_StayOnTop = s.StayOnTop;
    view->m_OwnerDrawnMenu = s.OwnerDrawnMenu;
    view->m_ShowMenuHints = s.ShowMenuHints;
    view->m_ShowBmpAboutDlg = s.ShowBmpAboutDlg;
    view->m_NoExitConfirmation = s.ExitConfirmation ? 0 : 1;
    view->m_IgnoreNotFound = s.IgnoreNotFound;
    view->m_ShowAdvancedOptions = s.ShowAdvancedOptions;
    const int autostart = platform::IsAutostartEnabled() ? 1 : 0;
    view->m_Autostart = autostart;
    sheet.AddPage(view);

    auto* options = new CPropPageWallpaperOpts;
    options->m_Timeout = s.Timeout;
    options->m_InSequence = s.InSequence;
    options->m_ChangeAtStartup = s.ChangeAtStartup;
    options->m_PerMonitor = s.PerMonitor;
    sheet.AddPage(options);

    auto* desktop = new CPropPageAppearance;
    desktop->m_TileSmall = s.TileSmall;
    desktop->m_Scale = s.Scale;
    desktop->m_DefaultBkColor = GetDefaultBkColor();
    sheet.AddPage(desktop);

    auto* jpeg = new CPropPageJpeg;
    jpeg->m_JpegQuantize = GetJpegQuantize();
    sheet.AddPage(jpeg);

    auto* hotkeys = new CPropPageHotkeys;
    hotkeys->m_NextHotKey = s.NextHotKey;
    hotkeys->m_NextHotKeyMod = s.NextHotKeyMod;
    hotkeys->m_PrevHotKey = s.PrevHotKey;
    hotkeys->m_PrevHotKeyMod = s.PrevHotKeyMod;
    hotkeys->m_UseWinKeys = s.UseWinKeys;
    sheet.AddPage(hotkeys);

    // The hot-key fields must be able to take the combinations now in use.
    UnregisterHotKeys();
    if (sheet.exec() == QDialog::Accepted) {
        s.HideWhenMinimized = view->m_HideWhenMinimized;
        s.ViewToolBar = view->m_ViewToolBar;
        // Hidden in the tray, the window lays itself out when it comes back.
        if (!(m_TrayIconShown && isHidden()))
            LayoutControls();
        s.ShowTooltips = view->m_ShowTooltips;
        s.StayOnTop = view->m_StayOnTop;
        s.StartMinimized = view->m_StartMinimized;
        ApplyStayOnTop();
        s.OwnerDrawnMenu = view->m_OwnerDrawnMenu;
        RebuildFileMenu();
        s.ShowMenuHints = view->m_ShowMenuHints;
        s.ShowBmpAboutDlg = view->m_ShowBmpAboutDlg;
        s.ExitConfirmation = view->m_NoExitConfirmation ? 0 : 1;
        // The frame and title follow the new menu and hint settings.
        update();
        s.IgnoreNotFound = view->m_IgnoreNotFound;
        SetJpegQuantize(jpeg->m_JpegQuantize);
        s.UseWinKeys = hotkeys->m_UseWinKeys;
        s.NextHotKey = hotkeys->m_NextHotKey;
        s.NextHotKeyMod = hotkeys->m_NextHotKeyMod;
        s.PrevHotKey = hotkeys->m_PrevHotKey;
        s.PrevHotKeyMod = hotkeys->m_PrevHotKeyMod;
        s.TileSmall = desktop->m_TileSmall;
        s.Scale = desktop->m_Scale;
        SetDefaultBkColor(desktop->m_DefaultBkColor);
        s.ChangeAtStartup = options->m_ChangeAtStartup;
        s.Timeout = options->m_Timeout;
        s.InSequence = options->m_InSequence;
        s.PerMonitor = options->m_PerMonitor;
        if (view->m_Autostart != autostart) {
            std::string error;
            if (!platform::SetAutostart(
                    view->m_Autostart != 0,
                    QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(),
                    &error))
                QMessageBox::warning(this, QStringLiteral("Tavrel 32"),
                                     tr("The login start could not be changed: %1")
                                         .arg(QString::fromStdString(error)));
        }
        // The Previous button depends on InSequence.
        OnListSelChange();
    }
    // The elapsed count is left alone: the next change comes when it
    // reaches the new Timeout.
    RegisterHotKeys();
}
