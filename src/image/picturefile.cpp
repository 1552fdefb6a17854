/*
 * Opens picture files through the platform's regular-file check and maps their bytes for as long
 * as a MappedPicture lives.
 */
#include "image/picturefile.h"

#include "platform/regularfile.h"

#include <sys/mman.h>
#include <unistd.h>

int OpenPictureFile(const std::string& path, struct stat* st)
{
    return platform::OpenRegularFile(path, st);
}

MappedPicture::MappedPicture(const std::string& path)
{
    struct stat st {};
    const int fd = OpenPictureFile(path, &st);
    if (fd < 0)
        return;
    // mmap refuses a length of zero, so an empty file stays unmapped.
    if (st.st_size > 0 && uint64_t(st.st_size) <= SIZE_MAX) {
        void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            m_Data = static_cast<const uint8_t*>(p);
            m_Size = size_t(st.st_size);
        }
    }
    // A mapping outlives its descriptor.
    close(fd);
}

MappedPicture::~MappedPicture()
{
    if (m_Data)
        munmap(const_cast<uint8_t*>(m_Data), m_Size);
}
