#pragma once

#include <QString>

// The folder of the program's help pages: beside an installed program's
// data (PREFIX/share/tavrel32/help, next to PREFIX/bin), in the desktop's data
// folders, or in the source tree a build folder was made from. Empty when
// none has the contents page.
QString FindHelpDirectory();

// The help's pages by role.
inline constexpr const char* kHelpContentsPage = "index.html";
inline constexpr const char* kHelpIndexPage = "keywords.html";
inline constexpr const char* kHelpKeyboardPage = "keyboard.html";
