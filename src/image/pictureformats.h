#pragma once

// The decoders behind picture.h, one file each; not for callers outside
// this folder.

#include "image/picture.h"

#include <functional>

namespace picture {

// Composes one channel over the background as libpng does for PNG, so a
// transparent pixel looks the same whatever format holds it.
inline uint8_t Over(uint32_t c, uint32_t alpha, uint32_t background)
{
    const uint32_t t = c * alpha + background * (255 - alpha) + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

// Pixels the decoding library (or we) laid out in memory, 8 bits a sample.
enum class Layout {
    Rgb,
    Bgr,  // as a BMP row holds it
    Rgba, // straight (not premultiplied) alpha
    Bgrx, // opaque, the fourth byte unused
    Grey,
};

// A picture held whole in memory in one of the layouts above; `keep` owns
// the memory (a buffer of ours or the library's image) and frees it last.
class InterleavedPicture : public DecodedPicture {
public:
    InterleavedPicture(int width, int height, bool grey, Layout layout, const uint8_t* pixels,
                       size_t stride, uint32_t background, std::shared_ptr<void> keep);
    bool FillRow(int y, uint8_t* out) override;

private:
    Layout m_Layout;
    const uint8_t* m_Pixels;
    size_t m_Stride;
    uint32_t m_BgShare[3][256]; // red, green, blue: Over()'s background term per alpha
    std::shared_ptr<void> m_Keep;
};

// A buffer of n bytes left uninitialised (the decoder writes all of it), or
// null when it cannot be had.
std::shared_ptr<uint8_t[]> AllocatePixels(size_t n);

// True when a width x height picture may be decoded (the pixel limit).
bool Allowed(uint64_t width, uint64_t height);

std::optional<PictureHeader> ProbeWebp(const uint8_t* data, size_t size);
std::unique_ptr<DecodedPicture> DecodeWebp(const uint8_t* data, size_t size,
                                           const PictureOptions& options);
std::optional<PictureHeader> ProbeSvg(const uint8_t* data, size_t size);
std::unique_ptr<DecodedPicture> DecodeSvg(const uint8_t* data, size_t size,
                                          const PictureOptions& options);
std::optional<PictureHeader> ProbeAvif(const uint8_t* data, size_t size);
std::unique_ptr<DecodedPicture> DecodeAvif(const uint8_t* data, size_t size,
                                           const PictureOptions& options);
std::optional<PictureHeader> ProbeJxl(const uint8_t* data, size_t size);
std::unique_ptr<DecodedPicture> DecodeJxl(const uint8_t* data, size_t size,
                                          const PictureOptions& options);
std::optional<PictureHeader> ProbeHeif(const uint8_t* data, size_t size);
// From a file, read as the decoder asks for its parts; fd stays open.
std::unique_ptr<DecodedPicture> DecodeHeifFile(int fd, uint64_t size,
                                               const PictureOptions& options);
std::unique_ptr<DecodedPicture> DecodeHeif(const uint8_t* data, size_t size,
                                           const PictureOptions& options);

std::string WebpVersion();
std::string SvgVersion();
std::string AvifVersion();
std::string JxlVersion();
std::string HeifVersion();

} // namespace picture
