#pragma once

// Command identifiers shared by menus, toolbar buttons, accelerators, the
// tray menu and hot keys. Every one ends in CWallpaperDlg::OnCommand.

namespace cmd {

enum : int {
    AddFiles = 1001,
    RemoveFiles = 1002,
    Properties = 1003,
    Exit = 1004,
    SetAsWallpaper = 1005,
    Preferences = 1006,
    MinimizeHandling = 1007,
    Suspend = 1008,
    ScanDisks = 1009,
    EditBitmapFile = 1042,
    // Toolbar buttons carry their own ids and send the menu commands.
    ButtonRemove = 1045,
    ButtonAdd = 1055,
    ButtonNew = 1056,
    ButtonOpen = 1057,
    ButtonSave = 1058,
    ButtonNext = 1059,
    ButtonPrevious = 1060,
    ButtonSet = 1061,
    ButtonProperties = 1062,
    ButtonPreferences = 1063,

    NextWallpaper = 2001,
    PreviousWallpaper = 2002,
    RestoreWindow = 2003,
    HotKeyNext = 3001,
    HotKeyPrevious = 3002,

    About = 32771,
    Open = 32774,
    New = 32775,
    Save = 32776,
    SaveAs = 32777,
    Font = 32778,
    ListContextMenu = 32779,
    Toolbar = 32780,
    Tooltips = 32781,
    DeleteFiles = 32782,
    HideDesktopIcons = 32784,
    MoveUp = 32785,
    MoveDown = 32786,
    HelpContents = 32787,
    HelpSearch = 32788,
    HelpKeyboard = 32789,
    SortAscendingPath = 32791,
    SortDescendingPath = 32792,
    SortAscendingName = 32793,
    SortDescendingName = 32794,
    ShowFullPathname = 32795,
    RefreshList = 32796,
    ClearWallpaper = 32797,
    SetAsDefaultWallpaper = 32799,
};

} // namespace cmd
