#pragma once

// A list file of many entries whose files exist (hard links to one picture
// per folder of 1,000, as a scanned picture collection looks), so the
// reader's test for missing files runs as it would.

#include "list/listfile.h"

#include <cstdio>
#include <filesystem>
#include <string>

inline std::string BigListEntryPath(const std::string& dir, int i)
{
    return dir + "/pictures/album" + std::to_string(i / 1000) + "/IMG_" +
           std::to_string(100000 + i) + ".jpg";
}

// Writes `dir`/big.wpr with `count` entries and returns its path.
inline std::string MakeBigList(const std::string& dir, int count)
{
    CWallpaperList list;
    std::string picture;
    for (int i = 0; i < count; ++i) {
        const std::string p = BigListEntryPath(dir, i);
        if (i % 1000 == 0) {
            std::filesystem::create_directories(std::filesystem::path(p).parent_path());
            picture = p + ".source";
            std::FILE* f = std::fopen(picture.c_str(), "wb");
            std::fputs("\xff\xd8\xff", f);
            std::fclose(f);
        }
        std::filesystem::create_hard_link(picture, p);
        list.Add(CWallpaperEntry(p, 1920, 1080, 400000, 24, 2, 0, 1, 2, 0));
    }
    list.m_FileName = dir + "/big.wpr";
    WriteListFile(list);
    return list.m_FileName;
}
