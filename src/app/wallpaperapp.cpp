#include "app/wallpaperapp.h"

#include "app/commandline.h"
#include "app/commands.h"
#include "mainwnd/wallpaperdlg.h"
#include "platform/atomicfile.h"
#include "platform/singleinstance.h"

#include <QApplication>
#include <QEventLoop>
#include <QSessionManager>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

int g_SignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] ssize_t n = write(g_SignalPipe[1], &c, 1);
}

// A remote command talks to the running instance and never becomes one.
int SendRemoteCommand(const CommandLine& cl, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::SingleInstance instance;
    QByteArray reply;
    if (!instance.Send(QByteArray::fromStdString(RemoteMessage(cl.remote)), &reply)) {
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

CWallpaperApp::CWallpaperApp() = default;
CWallpaperApp::~CWallpaperApp() = default;

int CWallpaperApp::Run(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine cl = ParseCommandLine(args);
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

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrel32"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavrel 32"));
    QApplication::setDesktopFileName(QStringLiteral("tavrel32"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A running instance comes back and this start ends; its command line is
    // not looked at.
    platform::SingleInstance instance;
    switch (instance.Start(platform::kRestoreMessage)) {
    case platform::SingleInstance::Role::Secondary:
        return 0;
    case platform::SingleInstance::Role::Failed:
        std::fprintf(stderr, "tavrel32: cannot tell whether the program is running already: %s\n",
                     instance.errorString().toLocal8Bit().constData());
        break;
    case platform::SingleInstance::Role::Primary:
        break;
    }
    platform::RemoveStaleTempFilesAtStart();

    CWallpaperDlg dlg(cl);
    m_MainWnd = &dlg;
    connect(&instance, &platform::SingleInstance::messageReceived, &dlg,
            [&dlg, &instance](const QByteArray& msg) {
                // A change may show a message box, so it is posted and the sender
                // gets its answer at once; Suspend and Resume look at the state now,
                // so that two of them in a row cannot cancel each other.
                switch (RemoteFromMessage(msg.toStdString())) {
                case CommandLine::Remote::Restore:
                    dlg.OnRestoreWindow();
                    break;
                case CommandLine::Remote::Next:
                    dlg.PostCommand(cmd::NextWallpaper);
                    break;
                case CommandLine::Remote::Previous:
                    dlg.PostCommand(cmd::PreviousWallpaper);
                    break;
                case CommandLine::Remote::Suspend:
                    if (!dlg.Settings().Suspended)
                        dlg.OnCommand(cmd::Suspend);
                    break;
                case CommandLine::Remote::Resume:
                    if (dlg.Settings().Suspended)
                        dlg.OnCommand(cmd::Suspend);
                    break;
                case CommandLine::Remote::None:
                    instance.setReplyText("unknown command");
                    break;
                }
            });
    connect(&app, &QGuiApplication::commitDataRequest, this, &CWallpaperApp::OnCommitData);

    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_SignalPipe) == 0) {
        m_SignalNotifier = new QSocketNotifier(g_SignalPipe[0], QSocketNotifier::Read, this);
        connect(m_SignalNotifier, &QSocketNotifier::activated, this, &CWallpaperApp::OnTerminateSignal);
        struct sigaction sa{};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }

    dlg.OnInitDialog();
    // The window's own loop, as exec() would run it, but one that hiding
    // the window in the tray does not end: only done() (Exit) does.
    QEventLoop loop;
    connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
    dlg.show();
    loop.exec();
    const int code = dlg.ExitCode();
    m_MainWnd = nullptr;
    return code;
}

void CWallpaperApp::OnCommitData(QSessionManager& manager)
{
    if (!m_MainWnd)
        return;
    const bool mayAsk = manager.allowsInteraction();
    if (!m_MainWnd->OnQueryEndSession(mayAsk))
        manager.cancel();
    if (mayAsk)
        manager.release();
}

void CWallpaperApp::OnTerminateSignal()
{
    char buf[16];
    [[maybe_unused]] ssize_t n = read(g_SignalPipe[0], buf, sizeof buf);
    if (!m_MainWnd)
        return;
    // As at the end of a session: the settings and a named list are saved;
    // an unnamed modified list is asked about while a display is there.
    if (m_MainWnd->OnQueryEndSession(true))
        m_MainWnd->done(QDialog::Accepted);
}
