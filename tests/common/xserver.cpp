#include "xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testenv {

namespace {

// In a forked child: becomes argv, or ends with 127.
[[noreturn]] void Exec(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

pid_t Spawn(const std::vector<std::string>& argv, int outFd, int extraFd)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(null, 2);
    if (extraFd >= 0)
        dup2(extraFd, 3);
    Exec(argv);
}

void Stop(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

XServer::XServer() : XServer(Options{}) {}

XServer::XServer(const Options& o)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const std::string screen = std::to_string(o.width) + "x" + std::to_string(o.height) + "x24";
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-noreset", "-nolisten",
                                     "tcp",  "-screen",    "0", screen};
    argv.insert(argv.end(), o.serverArguments.begin(), o.serverArguments.end());
    m_Pid = Spawn(argv, -1, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (m_Pid > 0 && poll(&p, 1, 20000) == 1) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty())
        return;
    m_Display = ":" + number;
    if (o.windowManager)
        StartHelper(o.windowManagerCommand, nullptr);
    if (o.trayHost)
        StartTrayHost();
}

void XServer::StartTrayHost()
{
    StartHelper({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                 "--width", "120", "--height", "24"},
                nullptr);
}

XServer::~XServer()
{
    for (auto it = m_Helpers.rbegin(); it != m_Helpers.rend(); ++it)
        Stop(*it);
    Stop(m_Pid);
}

void XServer::Kill()
{
    if (m_Pid <= 0)
        return;
    kill(m_Pid, SIGKILL);
    waitpid(m_Pid, nullptr, 0);
    m_Pid = -1;
}

void XServer::Export() const
{
    setenv("DISPLAY", m_Display.c_str(), 1);
}

void XServer::StartHelper(const std::vector<std::string>& argv, const char*)
{
    const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", m_Display.c_str(), 1);
    m_Helpers.push_back(Spawn(argv, -1, -1));
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
    // The window manager and the tray host take a moment to claim their selections.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

int RunCommand(const std::vector<std::string>& argv, std::string* out, int timeoutMs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = Spawn(argv, fds[1], -1);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    bool eof = false;
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            break;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) {
            eof = true;
            break;
        }
        if (out)
            out->append(buf, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    if (!eof || waitpid(pid, &status, 0) != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t StartProcess(const std::vector<std::string>& argv, bool quiet)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (quiet) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
    }
    Exec(argv);
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

} // namespace testenv
