#pragma once

// The 54 bytes the probe reads of a 4 x 2 24-bit BMP: enough for the
// benches that add many picture files and only probe them.

#include <cstdint>
#include <cstring>
#include <string>

inline std::string BenchBmpHeader()
{
    unsigned char h[54] = {'B', 'M'};
    auto put32 = [&h](int at, uint32_t v) { std::memcpy(h + at, &v, 4); };
    put32(2, 78);
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 2);
    h[26] = 1;
    h[28] = 24;
    return std::string(reinterpret_cast<char*>(h), sizeof h);
}
