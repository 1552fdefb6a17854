#include "image/picturefile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

int OpenPictureFile(const std::string& path, struct stat* st)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat own {};
    if (fstat(fd, &own) != 0 || !S_ISREG(own.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    // Regular files never block; the readers expect ordinary reads.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (st)
        *st = own;
    return fd;
}

MappedPicture::MappedPicture(const std::string& path)
{
    struct stat st {};
    const int fd = OpenPictureFile(path, &st);
    if (fd < 0)
        return;
    if (st.st_size > 0 && uint64_t(st.st_size) <= SIZE_MAX) {
        void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            m_Data = static_cast<const uint8_t*>(p);
            m_Size = size_t(st.st_size);
        }
    }
    close(fd);
}

MappedPicture::~MappedPicture()
{
    if (m_Data)
        munmap(const_cast<uint8_t*>(m_Data), m_Size);
}
