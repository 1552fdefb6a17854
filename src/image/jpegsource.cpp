#include "image/jpegsource.h"

#include <jerror.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace jpegio {

[[noreturn]] void JumpBack(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void SayNothing(j_common_ptr) {}
void SayNothingAtLevel(j_common_ptr, int) {}

namespace {

// A source over a FILE that seeks over what libjpeg skips (EXIF and other
// APPn blocks, comments) instead of reading it through the buffer, and that
// treats memory as one buffer that is already full.
struct Source {
    jpeg_source_mgr pub;
    FILE* file;
    JOCTET* buffer;
    size_t bufferSize;
    bool startOfFile;
    // Reading a file descriptor at an offset of its own instead of `file`,
    // so that several decoders can read one open file at once.
    int fd;
    off_t at;
};

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// libjpeg's own sources end a short file with a fake EOI marker and a
// warning, so a truncated picture still decodes with its missing part gray.
boolean EndOfData(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (src->startOfFile)
        ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kFakeEoi;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

boolean FillFromFile(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    size_t n = std::fread(src->buffer, 1, src->bufferSize, src->file);
    if (n == 0)
        return EndOfData(cinfo);
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

// Skips what it can of count within the buffer; returns how much is left
// to skip beyond it.
size_t SkipBuffered(Source* src, long count)
{
    if (count <= 0)
        return 0;
    const size_t take = std::min(size_t(count), src->pub.bytes_in_buffer);
    src->pub.next_input_byte += take;
    src->pub.bytes_in_buffer -= take;
    return size_t(count) - take;
}

void SkipInFile(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    size_t n = SkipBuffered(src, count);
    if (n == 0)
        return;
    if (n <= size_t(INT64_MAX) && fseeko(src->file, off_t(n), SEEK_CUR) == 0)
        return;
    // Not seekable (a pipe): read through it.
    while (n > 0) {
        FillFromFile(cinfo);
        size_t take = std::min(n, src->pub.bytes_in_buffer);
        src->pub.next_input_byte += take;
        src->pub.bytes_in_buffer -= take;
        n -= take;
    }
}

boolean FillFromFd(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    ssize_t n;
    do
        n = ::pread(src->fd, src->buffer, src->bufferSize, src->at);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return EndOfData(cinfo);
    src->at += n;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(n);
    src->startOfFile = false;
    return TRUE;
}

void SkipInFd(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    src->at += off_t(SkipBuffered(src, count));
}

// Memory is one buffer that is full from the start: asking for more means
// the data has ended.
boolean FillFromMemory(j_decompress_ptr cinfo)
{
    return EndOfData(cinfo);
}

void SkipInMemory(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0)
        return;
    if (size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
    } else {
        src->pub.bytes_in_buffer = 0;
        FillFromMemory(cinfo);
    }
}

} // namespace

void AttachSource(j_decompress_ptr cinfo, FILE* file, const uint8_t* data, size_t size,
                  size_t bufferSize)
{
    auto* src = static_cast<Source*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Source)));
    std::memset(src, 0, sizeof *src);
    src->pub.init_source = InitSource;
    src->pub.term_source = TermSource;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->file = file;
    src->fd = -1;
    if (file) {
        src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, bufferSize));
        src->bufferSize = bufferSize;
        src->startOfFile = true;
        src->pub.fill_input_buffer = FillFromFile;
        src->pub.skip_input_data = SkipInFile;
    } else {
        src->pub.next_input_byte = data;
        src->pub.bytes_in_buffer = data ? size : 0;
        src->startOfFile = src->pub.bytes_in_buffer == 0;
        src->pub.fill_input_buffer = FillFromMemory;
        src->pub.skip_input_data = SkipInMemory;
    }
    cinfo->src = &src->pub;
}

void AttachFdSource(j_decompress_ptr cinfo, int fd, size_t bufferSize)
{
    AttachSource(cinfo, nullptr, nullptr, 0, 0);
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, bufferSize));
    src->bufferSize = bufferSize;
    src->startOfFile = true;
    src->fd = fd;
    src->at = 0;
    src->pub.fill_input_buffer = FillFromFd;
    src->pub.skip_input_data = SkipInFd;
}

boolean DiscardComment(j_decompress_ptr cinfo)
{
    jpeg_source_mgr* src = cinfo->src;
    unsigned length = 0;
    for (int i = 0; i < 2; ++i) {
        if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo))
            return FALSE;
        length = length << 8 | *src->next_input_byte++;
        --src->bytes_in_buffer;
    }
    if (length > 2)
        (*src->skip_input_data)(cinfo, long(length - 2));
    return TRUE;
}

} // namespace jpegio
