// One conversion of a WebP, SVG, AVIF, JPEG XL or HEIF file to the
// wallpaper BMP, as a change makes it, for comparing with the formats' own
// decoders: bench_picture IN OUT [WIDTH HEIGHT]. The type comes from the
// content; an SVG is stretched to WIDTH x HEIGHT (3840 x 2160 unless given).

#include "image/picture.h"
#include "image/picturefile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s IN OUT [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    int type = -1;
    {
        const MappedPicture file(argv[1]);
        type = SniffPictureType(file.Data(), file.Size());
    }
    if (type < 0) {
        std::fprintf(stderr, "%s: not a WebP, SVG, AVIF, JPEG XL or HEIF file\n", argv[1]);
        return 1;
    }
    PictureOptions options;
    options.screenWidth = argc == 5 ? std::atoi(argv[3]) : 3840;
    options.screenHeight = argc == 5 ? std::atoi(argv[4]) : 2160;
    options.fillScreen = true;
    if (ConvertPictureToBmp(argv[1], argv[2], type, options) != 1) {
        std::fprintf(stderr, "%s: conversion failed\n", argv[1]);
        return 1;
    }
    return 0;
}
