#pragma once

// Opening a picture named by outside input: never blocks on a FIFO or a
// device, and reads only regular files.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>

// A read-only descriptor of a regular file (close-on-exec, blocking reads),
// or -1 with errno set. A FIFO, a device, a folder or a link to one is
// refused without waiting for a writer. *st, when given, is the file's.
int OpenPictureFile(const std::string& path, struct stat* st = nullptr);

// A picture file's bytes, mapped rather than copied, so a large file costs
// only the pages a decoder reads. Empty (Data() null) when the file cannot
// be opened, is not regular, is empty, or cannot be mapped.
class MappedPicture {
public:
    explicit MappedPicture(const std::string& path);
    ~MappedPicture();
    MappedPicture(const MappedPicture&) = delete;
    MappedPicture& operator=(const MappedPicture&) = delete;

    const uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};
