#pragma once

#include <string>
#include <vector>

// The command line: the switches /M, /N and /X (also -m, /Max: only the
// second character counts, without regard to case) and one list file path.
// Long options of our own (--help, --version) are recognised first.
struct CommandLine {
    enum class Action { Run, Help, Version, Remote };
    Action action = Action::Run;
    // --next, --previous, --suspend, --resume, --restore: Action::Remote,
    // sent to the running instance instead of starting one.
    enum class Remote { None, Next, Previous, Suspend, Resume, Restore };
    Remote remote = Remote::None;
    bool clearOwnerDrawnMenu = false; // /M
    bool changeAndExit = false;       // /N
    bool showAdvancedOptions = false; // /X
    std::string listPath;             // the first argument that is not a switch
    std::vector<std::string> ignored; // later paths and unknown long options
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// A list path as the program keeps it: a relative one is taken against the
// folder the program was started in, so that the stored DataFile and a later
// Save name the file the user meant, whatever folder the next start is in.
std::string AbsoluteListPath(const std::string& path, const std::string& startFolder);

// The text of --help.
std::string CommandLineHelp();

// The message a remote command sends to the running instance, and back.
std::string RemoteMessage(CommandLine::Remote remote);
CommandLine::Remote RemoteFromMessage(const std::string& message);
