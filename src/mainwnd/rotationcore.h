#pragma once

// The rotation's choices, without the window: which entry comes next in
// sequence, and which at random without repeats within a cycle.

#include "list/wallpaperlist.h"

#include <cstdint>
#include <functional>

// The classic linear congruential generator: state = state * 214013 +
// 2531011 (mod 2^32); the result is bits 16 to 30 of the new state, 0 to
// 32767.
int NextRandom(uint32_t& state);

// From `current`, steps by `step` (+1 or -1) at most n times, wrapping at
// both ends, until `usable` accepts the entry there; after n refusals the
// last index tried. The list must hold at least one entry.
int NextInSequence(const CWallpaperList& list, int current, int step,
                   const std::function<bool(const CWallpaperEntry&)>& usable);

// A random index among the entries whose shown flag is clear, in list
// order; when every entry was shown, all flags are cleared first (a new
// cycle). Does not set the flag of the entry it picks. The list must not be
// empty.
int PickRandomIndex(CWallpaperList& list, uint32_t& state);
