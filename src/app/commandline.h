#pragma once

#include <string>
#include <vector>

// The command line: the switches /M, /N and /X (also -m, /Max: only the
// second character counts, without regard to case) and one list file path.
// Long options of our own (--help, --version) are recognised first.
struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    bool clearOwnerDrawnMenu = false; // /M
    bool changeAndExit = false;       // /N
    bool showAdvancedOptions = false; // /X
    std::string listPath;             // the first argument that is not a switch
    std::vector<std::string> ignored; // later paths and unknown long options
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string CommandLineHelp();
