#pragma once

// A private home for a bench run's settings and data folder: HOME and the
// XDG folders point into a fresh folder, removed at the end; Exit asks no
// question there.

#include "platform/registry.h"

#include <cstdlib>
#include <filesystem>
#include <string>

struct BenchHome {
    BenchHome()
    {
        char pattern[] = "/tmp/tavrel-bench-XXXXXX";
        dir = mkdtemp(pattern);
        for (const char* var :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
            setenv(var, dir.c_str(), 1);
        CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
        key.WriteDword("ExitConfirmation", 0);
        key.Flush();
    }
    ~BenchHome() { std::filesystem::remove_all(dir); }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;
    std::string dir;
};
