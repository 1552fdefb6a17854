#pragma once

#include <optional>

// The starts that show no window and so load no GUI: help, version, the
// remote commands and a /N change. Nothing when the start needs the
// window program; the process's exit status otherwise.
std::optional<int> RunWithoutWindow(int argc, char** argv);
