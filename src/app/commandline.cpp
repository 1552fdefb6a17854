#include "app/commandline.h"

#include <sys/stat.h>

namespace {

// On Linux "/" also begins every absolute path, so a "/" argument is taken
// as a switch only when it is a single word (no further "/") that names no
// existing file: /n and /Max are switches, /home/me/list.wpr is a path.
bool IsSwitch(const std::string& a)
{
    if (a.empty())
        return false;
    if (a[0] == '-')
        return true;
    if (a[0] != '/')
        return false;
    if (a.find('/', 1) != std::string::npos)
        return false;
    struct stat st {};
    return stat(a.c_str(), &st) != 0;
}

struct RemoteOption {
    const char* option;
    CommandLine::Remote remote;
    const char* message;
};

// The restore message is the one a plain second start sends.
constexpr RemoteOption kRemoteOptions[] = {
    {"--next", CommandLine::Remote::Next, "TavrelNext"},
    {"--previous", CommandLine::Remote::Previous, "TavrelPrevious"},
    {"--suspend", CommandLine::Remote::Suspend, "TavrelSuspend"},
    {"--resume", CommandLine::Remote::Resume, "TavrelResume"},
    {"--restore", CommandLine::Remote::Restore, "TavrelRestoreWindow"},
};

const RemoteOption* FindRemoteOption(const std::string& a)
{
    for (const RemoteOption& o : kRemoteOptions)
        if (a == o.option)
            return &o;
    return nullptr;
}

} // namespace

std::string RemoteMessage(CommandLine::Remote remote)
{
    for (const RemoteOption& o : kRemoteOptions)
        if (o.remote == remote)
            return o.message;
    return {};
}

CommandLine::Remote RemoteFromMessage(const std::string& message)
{
    for (const RemoteOption& o : kRemoteOptions)
        if (message == o.message)
            return o.remote;
    return CommandLine::Remote::None;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine cl;
    bool havePath = false;
    for (const std::string& a : args) {
        if (a == "--help") {
            cl.action = CommandLine::Action::Help;
            continue;
        }
        if (a == "--version") {
            cl.action = CommandLine::Action::Version;
            continue;
        }
        if (const RemoteOption* o = FindRemoteOption(a)) {
            if (cl.action == CommandLine::Action::Run) {
                cl.action = CommandLine::Action::Remote;
                cl.remote = o->remote;
            } else if (cl.action == CommandLine::Action::Remote) {
                cl.ignored.push_back(a);
            }
            continue;
        }
        if (IsSwitch(a)) {
            const char c = a.size() > 1 ? a[1] : '\0';
            switch (c) {
            case 'M':
            case 'm':
                cl.clearOwnerDrawnMenu = true;
                break;
            case 'N':
            case 'n':
                cl.changeAndExit = true;
                break;
            case 'X':
            case 'x':
                cl.showAdvancedOptions = true;
                break;
            default:
                if (a.rfind("--", 0) == 0)
                    cl.ignored.push_back(a);
                break;
            }
            continue;
        }
        if (!havePath) {
            cl.listPath = a;
            havePath = true;
        } else {
            cl.ignored.push_back(a);
        }
    }
    return cl;
}

std::string AbsoluteListPath(const std::string& path, const std::string& startFolder)
{
    if (path.empty() || path[0] == '/' || startFolder.empty())
        return path;
    std::string rest = path;
    while (rest.rfind("./", 0) == 0) {
        rest.erase(0, 2);
        while (!rest.empty() && rest[0] == '/')
            rest.erase(0, 1);
    }
    if (rest.empty() || rest == ".")
        return path;
    return startFolder.back() == '/' ? startFolder + rest : startFolder + "/" + rest;
}

std::string CommandLineHelp()
{
    return "Usage: tavrel32 [/M] [/N] [/X] [LIST.wpr]\n"
           "       tavrel32 --next | --previous | --suspend | --resume | --restore\n"
           "Changes the desktop wallpaper from a list of image files.\n"
           "\n"
           "  LIST.wpr   the wallpaper list to use (default: the list in use at the last exit)\n"
           "  /M, -m     plain File menu, without the banner\n"
           "  /N, -n     change the wallpaper once and exit\n"
           "  /X, -x     show the advanced options for this run\n"
           "  --next, --previous, --suspend, --resume, --restore\n"
           "             tell the running program to change to the next or previous\n"
           "             wallpaper, stop or go on counting down, or show its window;\n"
           "             exits with status 1 when the program does not run\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "A second start while the program runs brings its window back.\n";
}
