#include "platform/shellopen.h"

#include <QObject>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <memory>

extern char** environ;

namespace platform {

OpenResult OpenResultFromExitCode(int code)
{
    switch (code) {
    case 0:
        return OpenResult::Done;
    case 2:
        return OpenResult::FileMissing;
    case 3:
        return OpenResult::NoHandler;
    case 4:
        return OpenResult::ActionFailed;
    default:
        return OpenResult::Unknown;
    }
}

OpenResult OpenWithDesktop(const std::string& path, QObject* context,
                           std::function<void(OpenResult)> finished)
{
    struct stat st {};
    if (path.empty() || (stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)))
        return OpenResult::FileMissing;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string program = "xdg-open";
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        if (err == ENOMEM || err == EAGAIN)
            return OpenResult::OutOfMemory;
        if (err == EACCES || err == EPERM)
            return OpenResult::AccessDenied;
        // No xdg-open: nothing can open the file.
        return OpenResult::NoHandler;
    }

    // The child is watched without blocking: on a plain X session xdg-open
    // waits for the program it started.
    auto* timer = new QTimer(context);
    timer->setInterval(100);
    auto callback = std::make_shared<std::function<void(OpenResult)>>(std::move(finished));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, callback] {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0)
            return;
        if (r < 0 && errno == EINTR)
            return;
        timer->stop();
        timer->deleteLater();
        // Reaped by someone else (ECHILD): its ending is unknown, and nothing
        // says it failed.
        OpenResult result = r < 0 ? OpenResult::Done : OpenResult::Unknown;
        if (r == pid && WIFEXITED(status))
            result = OpenResultFromExitCode(WEXITSTATUS(status));
        if (*callback)
            (*callback)(result);
    });
    timer->start();
    return OpenResult::Started;
}

} // namespace platform
