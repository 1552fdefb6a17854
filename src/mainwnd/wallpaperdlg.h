#pragma once

#include "app/appsettings.h"
#include "app/commandline.h"
#include "list/wallpaperlist.h"

#include <QDialog>
#include <QIcon>

class QMenuBar;
class QMenu;
class QLabel;

// The main window: the wallpaper list in use, the toolbar, the status lines
// and the menus. It lives for the whole run; CWallpaperApp runs it with
// exec(). Its members are defined in the files of the folder that does the
// work: mainwnd/ (window, layout, timer and rotation, tray, hot keys,
// desktop commands) and listui/ (list box, list commands, menus).
class CWallpaperDlg : public QDialog {
    Q_OBJECT
public:
    // startShowState: the show state the program was started with (6 or 7
    // ask for a minimized start).
    CWallpaperDlg(const CommandLine& commandLine, int startShowState = 1, QWidget* parent = nullptr);
    ~CWallpaperDlg() override;

    // The start-up sequence; run once, before the window is shown.
    bool OnInitDialog();

    // Every menu item, button, accelerator, tray item and hot key ends here.
    void OnCommand(int id);
    // Runs a command after the current handler, in the order posted.
    void PostCommand(int id);

    // A second start asked us to come back.
    void OnRestoreWindow();
    // The session ends (or SIGTERM): save what must be saved. False when the
    // user cancelled the question about an unnamed list.
    bool OnQueryEndSession(bool mayAsk);

    void UpdateTitle();

    AppSettings& Settings() { return m_Settings; }
    CWallpaperList& List() { return m_List; }
    bool ChangeAndExit() const { return m_ChangeAndExit; }
    // The result the dialog ended with: 0 after an orderly Exit.
    int ExitCode() const { return m_ExitCode; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // ---- start-up, exit and session end (mainwnd/wallpaperdlg.cpp) ----
    void OnExit();
    bool SaveSettings();
    void LoadSettings();

    // ---- main window, timer and rotation (mainwnd/layout.cpp, mainwnd/rotation.cpp) ----
    // Each area answers the commands it owns and returns false for others.
    bool OnWindowCommand(int id);
    void ShowTimeLeft();
    void ApplyStayOnTop();
    void StartChangeTimer();
    void StopChangeTimer();
    void LoadToolbarImages();
    void CreateTooltips();
    void LayoutControls();
    void AdvanceWallpaper(int step);

    // ---- list box and menus (listui/listbox.cpp, listui/menus.cpp) ----
    void BuildMenuBar();
    void BuildPopupMenus();
    void RebuildFileMenu();
    void CreateListFont();

    // ---- tray, hot keys, desktop commands (mainwnd/tray.cpp, mainwnd/desktopcmds.cpp) ----
    bool OnDesktopCommand(int id);
    void RemoveTrayIcon();
    void RegisterHotKeys();
    void ApplyDesktopIconsAtStart();

    // ---- list editing and list files (listui/listcommands.cpp, listui/listfilecmds.cpp) ----
    bool OnListCommand(int id);
    void LoadListFile();
    // Save As for the Exit and session-end questions; true when saved.
    bool OnFileSaveAs();
    bool SaveListTo(const std::string& path);

    // ---- members ----
    AppSettings m_Settings;
    CWallpaperList m_List;
    int m_StartShowState = 1;
    bool m_ChangeAndExit = false;
    bool m_TrayIconShown = false;
    int m_ExitCode = 0;
    QIcon m_Icon;
    QMenuBar* m_MenuBar = nullptr;
    QLabel* m_Placeholder = nullptr;
};
