#pragma once

#include "list/wallpaperlist.h"

#include <functional>

// Appends what a scan found to the list in use, in the order it was found,
// skipping every path the list already has (a file found twice is added
// once), every entry whose facts are unknown and every path with a line
// break. Marks the list modified when anything was appended. progress is
// told each result's index before it is looked at. Returns how many
// entries were added.
int MergeScanResults(CWallpaperList& list, const CWallpaperList& results,
                     const std::function<void(int)>& progress = {});
