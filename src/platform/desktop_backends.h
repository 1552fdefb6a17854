#pragma once

// Factories of the desktop back ends, one file each. A factory returns null
// when its desktop cannot be used in this session.

#include "platform/desktop.h"

#include <memory>
#include <optional>

namespace platform {

std::unique_ptr<DesktopBackend> CreateX11RootBackend();   // desktop_x11root.cpp
std::unique_ptr<DesktopBackend> CreateGnomeBackend();     // desktop_gsettings.cpp
std::unique_ptr<DesktopBackend> CreateCinnamonBackend();  // desktop_gsettings.cpp
std::unique_ptr<DesktopBackend> CreateMateBackend();      // desktop_gsettings.cpp
std::unique_ptr<DesktopBackend> CreateXfceBackend();      // desktop_xfce.cpp
std::unique_ptr<DesktopBackend> CreateKdeBackend();       // desktop_kde.cpp
std::unique_ptr<DesktopBackend> CreateSwayBackend();      // desktop_wlroots.cpp
std::unique_ptr<DesktopBackend> CreateWlrootsBackend();   // desktop_wlroots.cpp
std::unique_ptr<DesktopBackend> CreatePcmanfmBackend();   // desktop_pcmanfm.cpp
std::unique_ptr<DesktopBackend> CreatePcmanfmQtBackend(); // desktop_pcmanfm.cpp

// The X display's primary monitor (or its whole screen), for
// PrimaryScreenSize when no QGuiApplication runs; nothing without a display.
std::optional<ScreenSize> X11PrimaryScreenSize(); // desktop_x11root.cpp

} // namespace platform
