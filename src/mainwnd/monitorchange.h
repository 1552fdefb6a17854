#pragma once

// A change that gives each monitor an entry of its own, shared by the
// window and the /N run; only where the setting asks for it and the desktop
// can show a picture per monitor.

#include "app/appsettings.h"
#include "engine/prepare.h"
#include "list/wallpaperlist.h"

#include <cstdint>
#include <optional>
#include <vector>

// The program key's string value holding what each monitor shows (see
// FormatShownPaths).
inline constexpr char kMonitorWallpapers[] = "MonitorWallpapers";

// Chooses and shows the entries of the next change, from what the monitors
// show now, stores them and makes the first monitor's entry current. No
// value when this change is an ordinary one (PerMonitor is 0, the desktop
// shows one picture for all, a single monitor, an empty list).
std::optional<ApplyResult> ChangeEachMonitor(CWallpaperList& list, const AppSettings& settings,
                                             int step, uint32_t& randomState);

// The list indices of the entries the monitors show, when the last change
// gave each monitor its own and the first of them is still the current
// wallpaper; else none.
std::vector<int> EntriesOnMonitors(const CWallpaperList& list, const AppSettings& settings);
