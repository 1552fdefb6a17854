#include "app/wallpaperapp.h"

#include "app/commandline.h"
#include "mainwnd/wallpaperdlg.h"
#include "platform/singleinstance.h"

#include <QApplication>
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

    CWallpaperDlg dlg(cl);
    m_MainWnd = &dlg;
    connect(&instance, &platform::SingleInstance::messageReceived, &dlg, [&dlg](const QByteArray& msg) {
        if (msg == platform::kRestoreMessage)
            dlg.OnRestoreWindow();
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
    dlg.exec();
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
