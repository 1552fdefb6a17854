// A wallpaper list of the given pictures, each probed as Add files probes
// it, for runs of the whole program over many files:
// bench_makelist OUT.wpr [--mode N] [--color 0xBBGGRR] FILE...

#include "list/listfile.h"
#include "list/wallpaperentry.h"
#include "list/wallpaperlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.wpr [--mode N] [--color 0xBBGGRR] FILE...\n", argv[0]);
        return 2;
    }
    int mode = 2;
    long color = -1;
    CWallpaperList list;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
            mode = std::atoi(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--color") == 0 && i + 1 < argc) {
            color = std::strtol(argv[++i], nullptr, 0);
            continue;
        }
        CWallpaperEntry e(argv[i]);
        e.m_TileMode = mode;
        if (color >= 0) {
            e.m_UseDefaultBkColor = 0;
            e.m_BkColor = uint32_t(color);
        }
        list.Add(e);
    }
    list.m_FileName = argv[1];
    std::string error;
    if (!WriteListFile(list, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
