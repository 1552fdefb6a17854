#include "platform/trash.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

TrashFunction& Override()
{
    static TrashFunction trash;
    return trash;
}

TrashResult Fail(std::string* error, std::string message, TrashResult result)
{
    if (error)
        *error = std::move(message);
    return result;
}

} // namespace

TrashResult MoveToTrash(const std::string& path, std::string* error)
{
    if (Override())
        return Override()(path, error);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return Fail(error, std::strerror(errno),
                    errno == ENOENT ? TrashResult::Gone : TrashResult::Failed);
    // GIO takes a path as the bytes it is, whatever their encoding.
    GFile* file = g_file_new_for_path(path.c_str());
    GError* gerror = nullptr;
    const gboolean trashed = g_file_trash(file, nullptr, &gerror);
    g_object_unref(file);
    if (trashed)
        return TrashResult::Trashed;
    TrashResult result = TrashResult::Failed;
    if (g_error_matches(gerror, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
        result = TrashResult::Gone;
    else if (g_error_matches(gerror, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
        result = TrashResult::NoTrash;
    std::string message = gerror && gerror->message ? gerror->message : "the trash failed";
    g_clear_error(&gerror);
    return Fail(error, std::move(message), result);
}

bool DeletePermanently(const std::string& path, std::string* error)
{
    struct stat st {};
    const bool folder = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if ((folder ? rmdir(path.c_str()) : unlink(path.c_str())) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = std::strerror(errno);
    return false;
}

void SetTrashFunctionForTests(TrashFunction trash)
{
    Override() = std::move(trash);
}

} // namespace platform
