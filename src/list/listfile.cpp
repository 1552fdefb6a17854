#include "list/listfile.h"

#include "list/pathkey.h"
#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The fields of one line; path points into the line.
struct ParsedLine {
    bool versionLine = false;
    bool entry = false;
    int values[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string_view path;
};

// One line without its line feed; version: the version line came before.
ParsedLine ParseLine(std::string_view line, bool version)
{
    ParsedLine parsed;
    // A path cannot hold a NUL byte; the line ends there.
    if (const void* nul = std::memchr(line.data(), '\0', line.size()))
        line = line.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - line.data()));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.substr(0, kVersionLength) == std::string_view(kListVersionLine, kVersionLength)) {
        parsed.versionLine = true;
        return parsed;
    }

    int* values = parsed.values;
    const int count = version ? 9 : 8;
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos == line.size())
            return parsed;
        size_t start = pos;
        while (pos < line.size() && line[pos] != ' ')
            ++pos;
        values[i] = Atoi(line.substr(start, pos - start));
    }
    // The path starts right after the one blank that ends the last number.
    if (pos == line.size())
        return parsed;
    parsed.path = line.substr(pos + 1);

    const int width = values[0], height = values[1], bpp = values[3];
    // A size of 0 is a real value: pictures under 8 bits per pixel have it.
    parsed.entry = !parsed.path.empty() && width != 0 && height != 0 && bpp != 0;
    return parsed;
}

// Looks files up by their folder: a list keeps the files of one folder
// together, so the folder is opened once and each name is one step from it
// instead of a walk of the whole path. A folder that many entries in a row
// name (a folder of photos) is read once instead: a name found there as a
// file or folder exists; a link, an unknown type or a name not found (a
// file system that folds case, say) is still asked about.
class FolderLookup {
public:
    FolderLookup() = default;
    FolderLookup(const FolderLookup&) = delete;
    FolderLookup& operator=(const FolderLookup&) = delete;
    ~FolderLookup()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }

    // As access(path, F_OK). `run`: how many entries from this one on name
    // the same folder.
    bool Exists(const std::string& path, size_t run)
    {
        const size_t slash = path.rfind('/');
        // A name without a folder, or one that ends in a slash, the plain way.
        if (slash == std::string::npos || slash + 1 == path.size())
            return access(path.c_str(), F_OK) == 0;
        const std::string_view folder(path.data(), slash == 0 ? 1 : slash);
        if (folder != m_Folder)
            Enter(folder, run);
        // A folder that cannot be opened: access() tells why the file is not
        // there (or that it is, through a link the folder open refused).
        if (m_Fd < 0)
            return access(path.c_str(), F_OK) == 0;
        const char* name = path.c_str() + slash + 1;
        if (m_Listed) {
            const auto it = m_Names.find(std::string_view(name));
            if (it != m_Names.end() && it->second != DT_LNK && it->second != DT_UNKNOWN)
                return true;
        }
        return faccessat(m_Fd, name, F_OK, 0) == 0;
    }

private:
    // Fewer entries than this in a row are looked up one by one.
    static constexpr size_t kListFrom = 16;
    // Nor is a folder read whose size says it holds many more names than
    // the entries want (a directory's size grows with its names).
    static constexpr uint64_t kFolderBytesPerEntry = 2048;

    void Enter(std::string_view folder, size_t run)
    {
        if (m_Fd >= 0)
            close(m_Fd);
        m_Folder.assign(folder);
        m_Listed = false;
        m_Names.clear();
        m_Arena.clear();
        m_Fd = run >= kListFrom ? open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (m_Fd >= 0) {
            struct stat st {};
            // Its names count only where access() may look in it.
            if (fstat(m_Fd, &st) == 0 && uint64_t(st.st_size) <= run * kFolderBytesPerEntry &&
                faccessat(m_Fd, ".", X_OK, 0) == 0)
                m_Listed = ReadNames();
            return;
        }
        m_Fd = open(m_Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }

    bool ReadNames()
    {
        // Names and types as they come, then the index over them.
        std::vector<std::pair<size_t, unsigned char>> at;
        alignas(8) char buf[32768];
        for (;;) {
            const long n = syscall(SYS_getdents64, m_Fd, buf, sizeof buf);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            for (long off = 0; off < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buf + off);
                at.emplace_back(m_Arena.size(), d->d_type);
                m_Arena.append(d->d_name, std::strlen(d->d_name) + 1);
                off += d->d_reclen;
            }
        }
        m_Names.reserve(at.size());
        for (const auto& [offset, type] : at)
            m_Names.emplace(std::string_view(m_Arena.data() + offset), type);
        return true;
    }

    std::string m_Folder;
    int m_Fd = -1;
    bool m_Listed = false;
    std::string m_Arena;
    std::unordered_map<std::string_view, unsigned char> m_Names;
};

// The folder part of a path, as FolderLookup takes it.
std::string_view FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view() : std::string_view(path.data(), slash);
}

// Whether each entry's file exists. A long list is looked up on a few
// threads: at start-up the window waits for all of them.
std::vector<char> FilesExist(const std::vector<CWallpaperEntry>& entries)
{
    std::vector<char> exists(entries.size(), 0);
    auto work = [&](size_t begin, size_t end) {
        FolderLookup lookup;
        size_t runEnd = begin;
        for (size_t i = begin; i < end; ++i) {
            if (i == runEnd) {
                const std::string_view folder = FolderOf(entries[i].m_Path);
                while (runEnd < end && FolderOf(entries[runEnd].m_Path) == folder)
                    ++runEnd;
            }
            exists[i] = lookup.Exists(entries[i].m_Path, runEnd - i);
        }
    };
    constexpr size_t kPerThread = 4096;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>({8, cores, entries.size() / kPerThread + 1});
    std::vector<std::thread> pool;
    const size_t chunk = (entries.size() + threads - 1) / threads;
    size_t done = chunk; // the first chunk is this thread's own
    try {
        for (size_t t = 1; t < threads; ++t, done += chunk)
            pool.emplace_back(work, done, std::min(done + chunk, entries.size()));
    } catch (const std::system_error&) {
        // No more threads to be had: the rest is looked up here.
        work(done, entries.size());
    }
    work(0, std::min(chunk, entries.size()));
    for (std::thread& t : pool)
        t.join();
    return exists;
}

class ListReader {
public:
    ListReader(CWallpaperList& list, bool dontTest, const ListReadHooks& hooks)
        : m_List(list), m_Hooks(hooks), m_Mode(dontTest ? MissingMode::KeepAll : MissingMode::Ask)
    {}

    // At most this many entries will come.
    void Reserve(size_t lines) { m_Entries.reserve(lines); }

    // One line without its line feed.
    void Line(std::string_view line)
    {
        const ParsedLine p = ParseLine(line, m_Version);
        if (p.versionLine) {
            m_Version = true;
            return;
        }
        if (!p.entry)
            return;
        const int* v = p.values;
        m_Entries.emplace_back(std::string(p.path), v[0], v[1], v[2], v[3], v[4],
                               static_cast<uint32_t>(v[5]), v[6], v[7], v[8]);
    }

    // Looks for the files (asking about the missing ones in list order),
    // adds the kept entries and finds the current wallpaper among them.
    void Finish()
    {
        std::vector<char> exists;
        if (m_Mode != MissingMode::KeepAll)
            exists = FilesExist(m_Entries);
        if (std::find(exists.begin(), exists.end(), 0) == exists.end()) {
            // Nothing to ask and nothing dropped.
            m_List.Append(std::move(m_Entries));
        } else {
            m_List.Reserve(m_List.GetCount() + static_cast<int>(m_Entries.size()));
            for (size_t i = 0; i < m_Entries.size(); ++i) {
                if (!exists[i] && !KeepMissing(m_Entries[i].m_Path))
                    continue;
                m_List.Add(std::move(m_Entries[i]));
            }
        }
        m_Entries.clear();

        if (!m_Hooks.desktopWallpaper)
            return;
        const std::string wallpaper = NormalisePath(m_Hooks.desktopWallpaper());
        for (int i = 0; i < m_List.GetCount(); ++i) {
            if (SamePath(m_List.GetAt(i).m_Path, wallpaper))
                m_List.m_Current = i;
        }
    }

private:
    // An entry whose file is gone: kept, or dropped, as the user answers.
    bool KeepMissing(const std::string& path)
    {
        if (m_Mode == MissingMode::KeepAll)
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
    std::vector<CWallpaperEntry> m_Entries;
};

// Every line of text into the reader, which is told first how many lines
// there are at most.
void ReadLines(ListReader& reader, std::string_view text)
{
    size_t lines = 1;
    for (const char *p = text.data(), *end = text.data() + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); ++p)
        ++lines;
    reader.Reserve(lines);
    while (!text.empty()) {
        const void* nl = std::memchr(text.data(), '\n', text.size());
        if (!nl) {
            reader.Line(text);
            break;
        }
        const size_t len = static_cast<size_t>(static_cast<const char*>(nl) - text.data());
        reader.Line(text.substr(0, len));
        text.remove_prefix(len + 1);
    }
}

void AppendNumber(std::string& out, long long value)
{
    char buf[24];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
    out += ' ';
}

} // namespace

void ReadListText(CWallpaperList& list, std::string_view text, bool dontTest,
                  const ListReadHooks& hooks)
{
    ListReader reader(list, dontTest, hooks);
    ReadLines(reader, text);
    reader.Finish();
}

namespace {

bool MakesAList(std::string_view line)
{
    const ParsedLine parsed = ParseLine(line, false);
    return parsed.versionLine || parsed.entry;
}

// Whether the file holds one line that makes it a list, read in blocks so
// that a large file of another kind (a film chosen through "All Files")
// costs no more memory than a block.
bool IsListFile(FILE* f)
{
    // No entry line is longer: a path is at most PATH_MAX bytes.
    constexpr size_t kLongest = 2 * PATH_MAX;
    char buf[65536];
    std::string line;
    bool overlong = false;
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        size_t start = 0;
        while (start < n) {
            const void* nl = std::memchr(buf + start, '\n', n - start);
            const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - buf) : n;
            if (!overlong) {
                line.append(buf + start, end - start);
                if (line.size() > kLongest) {
                    overlong = true;
                    line.clear();
                }
            }
            if (!nl)
                break;
            if (!overlong && MakesAList(line))
                return true;
            line.clear();
            overlong = false;
            start = end + 1;
        }
    }
    return !overlong && !line.empty() && MakesAList(line);
}

} // namespace

ListReadResult ReadListFile(CWallpaperList& list, const std::string& path, bool dontTest,
                            const ListReadHooks& hooks)
{
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (!f)
        return ListReadResult::CannotOpen;
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return ListReadResult::CannotOpen;
    }
    // Checked before anything is asked or added: the caller keeps its list,
    // and a Save can never write a list over somebody's other file.
    const bool isList = IsListFile(f);
    if (!isList || std::fseek(f, 0, SEEK_SET) != 0) {
        const bool readError = std::ferror(f) != 0;
        std::fclose(f);
        return isList || readError ? ListReadResult::CannotOpen : ListReadResult::NotAList;
    }
    // A regular file goes into memory mapped with its pages present, so the
    // read neither clears a buffer first nor faults it in page by page: for
    // a long list that costs more than the parse. Read, not mapped: a file
    // that somebody truncates meanwhile cannot bring the program down.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        void* buffer = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (buffer != MAP_FAILED) {
            char* data = static_cast<char*>(buffer);
            size_t got = 0;
            bool failed = false;
            while (got < size) {
                const ssize_t n = pread(fileno(f), data + got, size - got, static_cast<off_t>(got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    failed = n < 0;
                    break;
                }
                got += static_cast<size_t>(n);
            }
            std::fclose(f);
            if (failed) {
                munmap(buffer, size);
                return ListReadResult::CannotOpen;
            }
            ListReader reader(list, dontTest, hooks);
            ReadLines(reader, std::string_view(data, got));
            munmap(buffer, size);
            reader.Finish();
            return ListReadResult::Read;
        }
    }
    // Anything else in one buffer, parsed in one pass.
    std::string text;
    text.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
    size_t got = 0;
    for (;;) {
        if (got == text.size())
            text.resize(std::max<size_t>(text.size() * 2, 65536));
        const size_t n = std::fread(text.data() + got, 1, text.size() - got, f);
        got += n;
        if (n == 0)
            break;
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError)
        return ListReadResult::CannotOpen;
    text.resize(got);
    ListReader reader(list, dontTest, hooks);
    ReadLines(reader, text);
    text = std::string();
    reader.Finish();
    return ListReadResult::Read;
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
