#pragma once

// The larger decoding libraries (AVIF, JPEG XL, HEIF and the encoders and
// codecs they bring) are loaded the first time a picture of theirs is met,
// not at every start: together they cost a start 10 ms and 7 MB. A format
// names the functions it calls in an X-macro list and gets a table of them:
//
//   #define AVIF_FUNCTIONS(X) X(avifDecoderCreate) X(avifDecoderDestroy)
//   LAZY_LIBRARY(AvifApi, "libavif.so.15", AVIF_FUNCTIONS)
//   ... const AvifApi* api = AvifApi::Get(); api->avifDecoderCreate() ...
//
// Get() is null when the library is missing, and the pictures of that type
// then do not convert. The headers give the types only.

#include <dlfcn.h>

#define LAZY_LIBRARY_DECLARE(name) decltype(&::name) name = nullptr;
#define LAZY_LIBRARY_RESOLVE(name)                                                                 \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));                             \
    all = all && api.name != nullptr;

#define LAZY_LIBRARY(Api, soname, FUNCTIONS)                                                       \
    struct Api {                                                                                   \
        FUNCTIONS(LAZY_LIBRARY_DECLARE)                                                            \
        static const Api* Get()                                                                    \
        {                                                                                          \
            static Api api;                                                                        \
            static const bool loaded = [] {                                                        \
                void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);                                 \
                if (!lib)                                                                          \
                    return false;                                                                  \
                bool all = true;                                                                   \
                FUNCTIONS(LAZY_LIBRARY_RESOLVE)                                                    \
                return all;                                                                        \
            }();                                                                                   \
            return loaded ? &api : nullptr;                                                        \
        }                                                                                          \
    };
