#pragma once

// The rotation when every monitor shows an entry of its own: the order the
// monitors are dealt their pictures in, and which entries they get.

#include "list/wallpaperlist.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MonitorBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Indices into `monitors`, left to right, and top to bottom among monitors
// that start at the same x; equal positions keep their given order.
std::vector<int> MonitorOrder(const std::vector<MonitorBox>& monitors);

struct MonitorChoice {
    // One list index per monitor, in monitor order; empty for an empty list.
    std::vector<int> entries;
    // At random: every shown flag is cleared before those of `entries` are
    // set (a new cycle began while choosing).
    bool newCycle = false;
};

// Chooses the entries of the next change for `monitorCount` monitors, with
// `shown` the entries the monitors show now (in monitor order; the list's
// current entry alone when nothing better is known). In sequence, +1 takes
// the consecutive usable entries after the last one shown, wrapping, and -1
// the same number before the first one shown; entries repeat when fewer are
// usable than there are monitors, and with none usable every monitor gets
// the entry the plain rotation would have tried last. At random, distinct
// usable entries whose shown flags are clear, then (a new cycle) distinct
// usable ones among the rest; an entry repeats only when the list has
// fewer usable entries than monitors. A one-entry list gives that entry to
// every monitor.
MonitorChoice ChooseMonitorEntries(const CWallpaperList& list, const std::vector<int>& shown,
                                   int monitorCount, bool inSequence, int step,
                                   uint32_t& randomState,
                                   const std::function<bool(const CWallpaperEntry&)>& usable);

// Sets the shown flags for a choice made at random and marks the list
// modified; nothing for a choice made in sequence.
void MarkChoiceShown(CWallpaperList& list, const MonitorChoice& choice);

// The stored form of what each monitor shows: the paths in monitor order,
// each on a line of its own. Paths holding a line break are stored as an
// empty line (they name no entry when read back).
std::string FormatShownPaths(const std::vector<std::string>& paths);
std::vector<std::string> ParseShownPaths(const std::string& text);
