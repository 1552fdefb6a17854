#pragma once

#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The facts the About box shows, each as text.

// Whole megabytes and one truncated decimal: 15.5 x 1048576 bytes give
// "15.5 MB".
QString FormatMegabytes(uint64_t bytes);

// "<system> version <major>.<minor>, Build <patch>" from the system's name
// and the kernel release ("6.1.0-18-amd64"); "Error" when the release
// cannot be read.
QString FormatPlatform(const std::string& systemName, const std::string& kernelRelease);
// The same for the running system.
QString FormatPlatform();

// The kernel's memory figures, in bytes: installed and available memory,
// total and free swap.
struct MemoryStatus {
    uint64_t totalPhys = 0;
    uint64_t availPhys = 0;
    uint64_t totalSwap = 0;
    uint64_t availSwap = 0;
};
std::optional<MemoryStatus> ReadMemoryStatus(const std::string& meminfoPath = "/proc/meminfo");
QString FormatMemory(const MemoryStatus& status);

// The build's date and time: "Dec 18 2026, 13:57:11".
QString CompileDate();

// The text of the About box's information field, filled in.
QString AboutText();

// The vertical title's font: "Arial Black" 25 pixels when the system has
// that family, else the heaviest "Arial" at 31 pixels.
QFont AboutTitleFont(bool haveArialBlack);
