#include "app/startnowindow.h"

#include "app/changeandexit.h"
#include "app/commandline.h"
#include "app/restoremessage.h"
#include "platform/singleinstance.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A remote command talks to the running instance and never becomes one.
int SendRemoteCommand(const CommandLine& cl, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::SingleInstance instance;
    QByteArray reply;
    const std::string message = RemoteMessage(cl.remote);
    const QByteArray sent = cl.remote == CommandLine::Remote::Restore
                                ? RestoreMessage(message.c_str())
                                : QByteArray::fromStdString(message);
    if (!instance.Send(sent, &reply)) {
        if (!instance.errorString().isEmpty())
            std::fprintf(stderr, "tavrel32: %s\n",
                         instance.errorString().toLocal8Bit().constData());
        else
            std::fprintf(stderr, "tavrel32: Tavrel 32 is not running; start it first\n");
        return 1;
    }
    if (reply != "OK") {
        std::fprintf(stderr, "tavrel32: the running program answered: %s\n", reply.constData());
        return 1;
    }
    std::puts(reply.constData());
    return 0;
}

} // namespace

std::optional<int> RunWithoutWindow(int argc, char** argv)
{
    // The window program reads the command line again once the toolkit has
    // taken its own options (-style, -platform, -display ...) out of it.
    const CommandLine cl =
        ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (cl.action == CommandLine::Action::Help) {
        std::fputs(CommandLineHelp().c_str(), stdout);
        return 0;
    }
    if (cl.action == CommandLine::Action::Version) {
        std::printf("Tavrel 32 %s\n", TAVREL32_VERSION);
        return 0;
    }
    if (cl.action == CommandLine::Action::Remote)
        return SendRemoteCommand(cl, argc, argv);
    // /N shows no window: it changes the wallpaper without one. With an
    // option of the toolkit it goes through the window's start, which
    // alone knows how to take such options out.
    if (cl.changeAndExit && !HasToolkitOptions(argc, argv))
        return RunChangeAndExit(cl, argc, argv);
    return std::nullopt;
}
