#pragma once

// What the JPEG code gives libjpeg: an error manager whose error exit jumps
// back instead of ending the process, and source managers over a FILE, a
// file descriptor read at an offset of its own (so that several decoders
// can read one open file at once) and memory. Inside the image library only.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace jpegio {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The error exit: lets the manager output its message, then jumps to
// ErrorManager::jump.
[[noreturn]] void JumpBack(j_common_ptr cinfo);
void SayNothing(j_common_ptr);
void SayNothingAtLevel(j_common_ptr, int);

// Sources allocated from libjpeg's permanent pool: they go with the
// decompressor. A short file ends with a fake end marker and a warning, as
// libjpeg's own sources do. With a FILE, bufferSize is the read size; with
// memory (file null) the data is one full buffer.
void AttachSource(j_decompress_ptr cinfo, FILE* file, const uint8_t* data, size_t size,
                  size_t bufferSize);
void AttachFdSource(j_decompress_ptr cinfo, int fd, size_t bufferSize);

// The marker processor for comments: reads past them without keeping them.
boolean DiscardComment(j_decompress_ptr cinfo);

} // namespace jpegio
