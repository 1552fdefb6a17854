#pragma once

#include <QString>

// Menu items carry their shortcut after a tab ("&New\tCtrl+N"), which is how
// the menus show it without binding it a second time (the window's
// accelerators do the work). A screen reader should hear "New" and learn the
// shortcut separately, so menu items get an accessible interface of our own.
void InstallMenuAccessibility();

// The spoken name of a menu item's text: no mnemonic marks ("&&" stays one
// "&"), nothing from the tab on.
QString MenuItemAccessibleName(const QString& text);
// The shortcut written after the tab, or an empty string.
QString MenuItemAccelerator(const QString& text);
