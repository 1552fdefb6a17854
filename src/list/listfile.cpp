#include "list/listfile.h"

#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/utf8.h"

#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kVersionLength = sizeof kListVersionLine - 1;

// atoi as the runtime library has it (leading white space, a sign, digits,
// anything after them ignored, no digits give 0), but saturating instead of
// undefined on overflow.
int Atoi(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

enum class MissingMode { Ask, KeepAll, RemoveAll };

class ListReader {
public:
    ListReader(CWallpaperList& list, bool dontTest, const ListReadHooks& hooks)
        : m_List(list), m_Hooks(hooks), m_Mode(dontTest ? MissingMode::KeepAll : MissingMode::Ask)
    {}

    // One line without its line feed.
    void Line(std::string_view line)
    {
        // A path cannot hold a NUL byte; the line ends there.
        if (size_t nul = line.find('\0'); nul != std::string_view::npos)
            line = line.substr(0, nul);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.substr(0, kVersionLength) == std::string_view(kListVersionLine, kVersionLength)) {
            m_Version = true;
            return;
        }

        int values[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        const int count = m_Version ? 9 : 8;
        size_t pos = 0;
        for (int i = 0; i < count; ++i) {
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            if (pos == line.size())
                return;
            size_t start = pos;
            while (pos < line.size() && line[pos] != ' ')
                ++pos;
            values[i] = Atoi(line.substr(start, pos - start));
        }
        // The path starts right after the one blank that ends the last number.
        if (pos == line.size())
            return;
        std::string_view path = line.substr(pos + 1);

        const int width = values[0], height = values[1], size = values[2], bpp = values[3];
        // A size of 0 is a real value: pictures under 8 bits per pixel have it.
        if (path.empty() || width == 0 || height == 0 || bpp == 0)
            return;

        std::string pathText(path);
        if (!Keep(pathText))
            return;
        m_List.Add(CWallpaperEntry(std::move(pathText), width, height, size, bpp, values[4],
                                   static_cast<uint32_t>(values[5]), values[6], values[7],
                                   values[8]));
    }

    void Finish()
    {
        if (!m_Hooks.desktopWallpaper)
            return;
        const std::string wallpaper = m_Hooks.desktopWallpaper();
        for (int i = 0; i < m_List.GetCount(); ++i) {
            if (SamePathIgnoringCase(m_List.GetAt(i).m_Path, wallpaper))
                m_List.m_Current = i;
        }
    }

private:
    bool Keep(const std::string& path)
    {
        if (m_Mode == MissingMode::KeepAll || access(path.c_str(), F_OK) == 0)
            return true;
        m_List.m_Modified = 1;
        if (m_Mode == MissingMode::RemoveAll)
            return false;
        const int answer = m_Hooks.askMissing ? m_Hooks.askMissing(path) : kMissingLeave;
        switch (answer) {
        case kMissingLeaveAll:
            m_Mode = MissingMode::KeepAll;
            return true;
        case kMissingRemove:
            return false;
        case kMissingRemoveAll:
            m_Mode = MissingMode::RemoveAll;
            return false;
        default:
            // Leave, the question closed, or anything unforeseen: losing an
            // entry needs a clear answer.
            return true;
        }
    }

    CWallpaperList& m_List;
    const ListReadHooks& m_Hooks;
    MissingMode m_Mode;
    bool m_Version = false;
};

void AppendNumber(std::string& out, long long value)
{
    char buf[24];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
    out += ' ';
}

locale_t FoldLocale()
{
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

// The next unit of s from i: a code point of a valid UTF-8 sequence, or for
// a byte that does not start one, the byte itself lifted out of the code
// point range, so that it only ever equals the same byte.
char32_t NextUnit(std::string_view s, size_t& i)
{
    if (const std::optional<char32_t> cp = platform::DecodeUtf8(s, i))
        return *cp;
    return 0x110000 + static_cast<unsigned char>(s[i++]);
}

char32_t Fold(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    if (c > 0x10FFFF)
        return c;
    locale_t loc = FoldLocale();
    return loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc)) : c;
}

} // namespace

bool SamePathIgnoringCase(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j] && static_cast<unsigned char>(a[i]) < 0x80) {
            ++i, ++j;
            continue;
        }
        if (Fold(NextUnit(a, i)) != Fold(NextUnit(b, j)))
            return false;
    }
    return i == a.size() && j == b.size();
}

void ReadListText(CWallpaperList& list, std::string_view text, bool dontTest,
                  const ListReadHooks& hooks)
{
    ListReader reader(list, dontTest, hooks);
    while (!text.empty()) {
        size_t nl = text.find('\n');
        if (nl == std::string_view::npos) {
            reader.Line(text);
            break;
        }
        reader.Line(text.substr(0, nl));
        text.remove_prefix(nl + 1);
    }
    reader.Finish();
}

bool ReadListFile(CWallpaperList& list, const std::string& path, bool dontTest,
                  const ListReadHooks& hooks)
{
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (!f)
        return false;
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    ListReader reader(list, dontTest, hooks);
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t n;
    while ((n = getline(&line, &capacity, f)) > 0) {
        std::string_view view(line, static_cast<size_t>(n));
        if (view.back() == '\n')
            view.remove_suffix(1);
        reader.Line(view);
    }
    std::free(line);
    std::fclose(f);
    reader.Finish();
    return true;
}

std::string FormatListFile(const CWallpaperList& list)
{
    std::string out;
    out.reserve(16 + static_cast<size_t>(list.GetCount()) * 96);
    out += kListVersionLine;
    out += "\r\n";
    for (const CWallpaperEntry& e : list) {
        AppendNumber(out, e.m_Width);
        AppendNumber(out, e.m_Height);
        AppendNumber(out, e.m_Size);
        AppendNumber(out, e.m_BitsPerPixel);
        AppendNumber(out, e.m_TileMode);
        AppendNumber(out, static_cast<int32_t>(e.m_BkColor));
        AppendNumber(out, e.m_UseDefaultBkColor);
        AppendNumber(out, e.m_ImageType);
        AppendNumber(out, e.m_Shown);
        out += e.m_Path;
        out += "\r\n";
    }
    return out;
}

bool WriteListFile(const CWallpaperList& list, std::string* error)
{
    if (list.m_FileName.empty()) {
        if (error)
            *error = "The list has no file name";
        return false;
    }
    return platform::WriteFileAtomically(list.m_FileName, FormatListFile(list), {}, error);
}

DefaultListPath GetDefaultListPath()
{
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    std::string value;
    // Linux paths run longer than the registry's usual 255 characters, and a
    // list saved under such a path must still be found at the next start.
    if (key.IsOpen() && key.ReadString("DataFile", value, PATH_MAX))
        return {value, true};
    std::string user = platform::UserName();
    if (user.empty())
        user = "chwp.dat";
    return {platform::DataDir() + "/" + user.substr(0, 8) + ".wpr", false};
}
