#pragma once

// The files of a drop, from its text/uri-list: one URI a line, "#" lines
// are comments. Only file: URIs of this machine name files we can open; the
// others are left out. The paths are the bytes the URIs encode, so a file
// name that is not UTF-8 arrives as it is on disk.

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> LocalPathsFromUriList(std::string_view uriList);

// Every dropped item in order: a local file's path, or for anything else (a
// web address, a file of another machine) the URI as it came, so the
// message about the files that could not be added can name it.
struct DroppedFile {
    std::string name;
    bool local = true;
};
std::vector<DroppedFile> DroppedFilesFromUriList(std::string_view uriList);
