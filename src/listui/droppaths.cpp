/*
 * Turns the text of a URI list into dropped items, in the order of the lines.
 * DroppedFilesFromUriList cuts and trims each line, then checks scheme, host and leading slash
 * before decoding the path. A line that fails a check is kept as a foreign item instead of being
 * lost. LocalPathsFromUriList runs the same parser and keeps just the local paths.
 */
#include "listui/droppaths.h"

#include "platform/hexdigit.h"

#include <unistd.h>

#include <climits>

namespace {

std::string PercentDecode(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // "%20" gives 2 * 16 + 0 = 32, a space. A "%" without two hex digits after it stays as it
        // is. Decoded output is not scanned again, so "%2541" becomes "%41".
        if (s[i] == '%' && i + 2 < s.size() && platform::HexDigitValue(s[i + 1]) >= 0 &&
            platform::HexDigitValue(s[i + 2]) >= 0) {
            out += static_cast<char>(platform::HexDigitValue(s[i + 1]) * 16 +
                                     platform::HexDigitValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Folds the ASCII capitals of s only, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool IsThisHost(std::string_view host)
{
    if (host.empty() || host == "localhost")
        return true;
    // One byte more than gethostname may fill, and zeroed, so the name is terminated even if it
    // was cut short.
    char name[HOST_NAME_MAX + 1] = {};
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

} // namespace

std::vector<DroppedFile> DroppedFilesFromUriList(std::string_view text)
{
    std::vector<DroppedFile> files;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // Copied before the scheme and host are cut off below, so a rejected item still shows its
        // whole URI.
        const DroppedFile foreign{std::string(line), false};
        if (!StartsWithNoCase(line, "file:")) {
            files.push_back(foreign);
            continue;
        }
        line.remove_prefix(5);
        if (line.substr(0, 2) == "//") {
            line.remove_prefix(2);
            const size_t slash = line.find('/');
            if (slash == std::string_view::npos || !IsThisHost(line.substr(0, slash))) {
                files.push_back(foreign);
                continue;
            }
            line.remove_prefix(slash);
        }
        if (line.empty() || line.front() != '/') {
            files.push_back(foreign);
            continue;
        }
        // A query or fragment is no part of a file name; a literal "?" or
        // "#" in a name is percent-encoded by every sender.
        line = line.substr(0, line.find_first_of("?#"));
        std::string path = PercentDecode(line);
        // "%00" decodes to a zero byte, at which the system's file calls would end the path and so
        // name another file.
        if (path.find('\0') != std::string::npos) {
            files.push_back(foreign);
            continue;
        }
        files.push_back({std::move(path), true});
    }
    return files;
}

std::vector<std::string> LocalPathsFromUriList(std::string_view text)
{
    std::vector<std::string> paths;
    for (DroppedFile& f : DroppedFilesFromUriList(text))
        if (f.local)
            paths.push_back(std::move(f.name));
    return paths;
}
