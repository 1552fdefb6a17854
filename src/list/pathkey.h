#pragma once

// How the list tells two paths apart. On Linux a file name is a byte
// string and letter case matters ("Red.bmp" and "red.bmp" are two
// pictures), so two paths name the same entry when their normalised
// absolute forms are equal byte for byte. Normalising is lexical: "." and
// empty components go, ".." takes the component before it; symbolic links
// are not followed, since a link and its target are the user's two names.

#include <string>
#include <string_view>

// The absolute form of path: a relative path is taken from the current
// folder. An empty path stays empty.
std::string NormalisePath(std::string_view path);

// True when path is already what NormalisePath would make of it.
bool IsNormalPath(std::string_view path);

// Whether a and b name the same list entry.
bool SamePath(std::string_view a, std::string_view b);
