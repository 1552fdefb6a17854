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
    struct stat st{};
    return stat(a.c_str(), &st) != 0;
}

} // namespace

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

std::string CommandLineHelp()
{
    return "Usage: tavrel32 [/M] [/N] [/X] [LIST.wpr]\n"
           "Changes the desktop wallpaper from a list of image files.\n"
           "\n"
           "  LIST.wpr   the wallpaper list to use (default: the list in use at the last exit)\n"
           "  /M, -m     plain File menu, without the banner\n"
           "  /N, -n     change the wallpaper once and exit\n"
           "  /X, -x     show the advanced options for this run\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "A second start while the program runs brings its window back.\n";
}
