#include "scan/scanengine.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/stat.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>

std::atomic<int> g_StopScan{0};

namespace {

inline unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One pattern, with the common "*.ext" form recognised so that matching it
// is one compare of the name's end.
struct Pattern {
    std::string text;
    bool suffixOnly = false; // "*" followed by plain bytes

    explicit Pattern(std::string p) : text(std::move(p))
    {
        if (text.size() > 1 && text[0] == '*' && text.find_first_of("*?", 1) == std::string::npos) {
            suffixOnly = true;
        }
    }
    bool Matches(std::string_view name) const
    {
        if (suffixOnly) {
            const std::string_view suffix = std::string_view(text).substr(1);
            return name.size() >= suffix.size() &&
                   EqualNoCase(name.substr(name.size() - suffix.size()), suffix);
        }
        return MatchWildcard(text, name);
    }
};

// Folders that describe the running system rather than hold files. They are
// mount points of their own on any ordinary system; this also keeps a walk
// out of them where they are not (a chroot, a container without them).
bool IsSystemFolder(std::string_view path)
{
    for (std::string_view top : {"/proc", "/sys", "/dev"})
        if (path.size() >= top.size() && path.substr(0, top.size()) == top &&
            (path.size() == top.size() || path[top.size()] == '/'))
            return true;
    return false;
}

// Which mounted file system an open folder lies on: the mount's id where
// the kernel tells it, else the device number. Device numbers alone would
// take a bind mount of the same file system for the same place.
struct MountKey {
    uint64_t id = 0;
    bool isMountId = false;
    bool operator==(const MountKey&) const = default;
};

MountKey MountOf(int fd)
{
    struct statx sx;
    std::memset(&sx, 0, sizeof sx);
    if (syscall(SYS_statx, fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 &&
        (sx.stx_mask & STATX_MNT_ID))
        return {sx.stx_mnt_id, true};
    struct stat st;
    if (fstat(fd, &st) == 0)
        return {static_cast<uint64_t>(st.st_dev), false};
    return {};
}

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// One folder's entries, kept after the folder itself is closed: its matches
// are reported only once everything below it has been walked.
struct Listing {
    struct Item {
        std::string_view name; // NUL-terminated in names
        bool isFolder;
    };
    std::unique_ptr<char[]> names;
    std::vector<Item> items;
};

constexpr size_t kChunk = 32 * 1024;

// Reads the whole folder with as few system calls as the kernel allows, into
// scratch, then keeps only the names: a deep walk holds one listing per level.
bool ReadListing(int fd, std::vector<char>& scratch, Listing& out)
{
    if (scratch.size() < kChunk)
        scratch.resize(kChunk);
    size_t used = 0;
    bool ok = true;
    for (;;) {
        if (scratch.size() - used < kChunk / 2)
            scratch.resize(scratch.size() * 2);
        const long n = syscall(SYS_getdents64, fd, scratch.data() + used, scratch.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = used > 0;
            break;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    size_t bytes = 0, count = 0;
    for (size_t pos = 0; pos < used;) {
        const auto* d = reinterpret_cast<const LinuxDirent64*>(scratch.data() + pos);
        pos += d->d_reclen;
        bytes += std::strlen(d->d_name) + 1;
        ++count;
    }
    out.names.reset(new char[bytes ? bytes : 1]);
    out.items.clear();
    out.items.reserve(count);
    char* at = out.names.get();
    for (size_t pos = 0; pos < used;) {
        const auto* d = reinterpret_cast<const LinuxDirent64*>(scratch.data() + pos);
        pos += d->d_reclen;
        const std::string_view name(d->d_name);
        if (name == "." || name == "..")
            continue;
        bool folder = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        std::memcpy(at, name.data(), name.size() + 1);
        out.items.push_back({std::string_view(at, name.size()), folder});
        at += name.size() + 1;
    }
    return ok;
}

// The folders above the deepest few are closed while the walk is below
// them, so a tree of any depth needs no more than this many open at once
// (and the open-file limit never cuts a deep tree short).
constexpr size_t kLevelsKeptOpen = 32;

class Walker {
public:
    Walker(const std::vector<Pattern>& patterns, const ScanItemProc& item,
           const ScanYieldProc& yield, MountKey root)
        : m_Patterns(patterns), m_Item(item), m_Yield(yield), m_Root(root)
    {}

    // Takes fd over.
    bool Walk(int fd, const std::string& start)
    {
        m_Path = start;
        if (m_Path.empty() || m_Path.back() != '/')
            m_Path += '/';
        Push(fd);
        for (;;) {
            if (Step())
                continue;
            // The top level is done: its matches, then back up one level.
            Frame& f = m_Stack.back();
            if (f.goOn)
                f.goOn = ReportMatches(f);
            const bool goOn = f.goOn;
            const int done = f.fd;
            m_Stack.pop_back();
            if (m_Stack.empty()) {
                if (done >= 0)
                    close(done);
                return goOn;
            }
            Frame& parent = m_Stack.back();
            if (parent.fd < 0 && done >= 0)
                parent.fd = ReopenParent(done, parent);
            if (done >= 0)
                close(done);
        }
    }

private:
    struct Frame {
        Listing listing;
        size_t next = 0;    // the next entry of the folder phase
        size_t baseLen = 0; // the folder's path with its final "/"
        int fd = -1;        // closed while the walk is deep below it
        dev_t dev = 0;
        ino_t ino = 0;
        bool goOn = true;
    };

    void Push(int fd)
    {
        Frame& f = m_Stack.emplace_back();
        f.fd = fd;
        f.baseLen = m_Path.size();
        struct stat st;
        if (fstat(fd, &st) == 0) {
            f.dev = st.st_dev;
            f.ino = st.st_ino;
        }
        ReadListing(fd, m_Scratch, f.listing);
    }

    // The folder phase of the top level, one entry at a time; false when it
    // is over (every entry seen, or a stop).
    bool Step()
    {
        Frame& f = m_Stack.back();
        while (f.goOn && f.next < f.listing.items.size()) {
            const Listing::Item& e = f.listing.items[f.next++];
            f.goOn = m_Yield();
            if (!f.goOn)
                return false;
            if (!e.isFolder || f.fd < 0)
                continue;
            m_Path.resize(f.baseLen);
            m_Path.append(e.name);
            if (IsSystemFolder(m_Path))
                continue;
            const int sub =
                openat(f.fd, e.name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                // Unreadable: reported, walked to nothing.
                if (errno != ELOOP && errno != ENOTDIR)
                    m_Item(kScanItemFolder, m_Path, {e.name, true});
                continue;
            }
            if (!(MountOf(sub) == m_Root)) {
                close(sub);
                continue;
            }
            m_Item(kScanItemFolder, m_Path, {e.name, true});
            if (m_Stack.size() > kLevelsKeptOpen) {
                close(f.fd);
                f.fd = -1;
            }
            m_Path += '/';
            // f is not used past this point: the stack may move.
            Push(sub);
            return true;
        }
        return false;
    }

    // A level closed while the walk was below it is opened again through its
    // child's "..", and only taken when it is still the same folder (the
    // tree may have been moved meanwhile); otherwise its remaining
    // subfolders are left out.
    static int ReopenParent(int child, const Frame& parent)
    {
        const int fd = openat(child, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st;
        if (fstat(fd, &st) != 0 || st.st_dev != parent.dev || st.st_ino != parent.ino) {
            close(fd);
            return -1;
        }
        return fd;
    }

    // After a stop each remaining pattern still asks once, as a listing per
    // pattern would.
    bool ReportMatches(const Frame& f)
    {
        bool goOn = true;
        for (const Pattern& p : m_Patterns) {
            for (const Listing::Item& e : f.listing.items) {
                if (!p.Matches(e.name))
                    continue;
                goOn = m_Yield();
                if (!goOn)
                    break;
                m_Path.resize(f.baseLen);
                m_Path.append(e.name);
                m_Item(kScanItemFile, m_Path, {e.name, e.isFolder});
            }
        }
        return goOn;
    }

    const std::vector<Pattern>& m_Patterns;
    const ScanItemProc& m_Item;
    const ScanYieldProc& m_Yield;
    const MountKey m_Root;
    std::vector<Frame> m_Stack;
    std::vector<char> m_Scratch;
    std::string m_Path;
};

} // namespace

bool ScanDirectory(std::string start, std::string patterns, const ScanItemProc& item,
                   const ScanYieldProc& yield)
{
    if (start.empty() || IsSystemFolder(start))
        return true;
    std::vector<Pattern> compiled;
    for (std::string& p : SplitScanPatterns(patterns))
        compiled.emplace_back(std::move(p));
    const int fd = open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    Walker walker(compiled, item, yield, MountOf(fd));
    return walker.Walk(fd, start);
}

std::vector<std::string> SplitScanPatterns(std::string_view patterns)
{
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= patterns.size()) {
        size_t end = patterns.find(';', pos);
        if (end == std::string_view::npos)
            end = patterns.size();
        size_t a = pos, b = end;
        while (a < b && blank(patterns[a]))
            ++a;
        while (b > a && blank(patterns[b - 1]))
            --b;
        if (b > a)
            out.emplace_back(patterns.substr(a, b - a));
        pos = end + 1;
    }
    return out;
}

bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
            continue;
        }
        if (p < pattern.size() &&
            (pattern[p] == '?' || Fold(static_cast<unsigned char>(pattern[p])) ==
                                      Fold(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
            continue;
        }
        if (starP == std::string_view::npos)
            return false;
        // Let the last star take one more byte and try again from there.
        p = starP + 1;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool ScanPumpMessages()
{
    return g_StopScan.load(std::memory_order_relaxed) == 0;
}

bool SameMountedFileSystem(const std::string& a, const std::string& b)
{
    const int fa = open(a.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fa < 0)
        return false;
    const int fb = open(b.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fb < 0) {
        close(fa);
        return false;
    }
    const bool same = MountOf(fa) == MountOf(fb);
    close(fa);
    close(fb);
    return same;
}

std::string TypePatterns(bool bmp, bool jpg, bool png, bool gif)
{
    std::string p;
    if (bmp)
        p += "*.bmp;*.rle;";
    if (jpg)
        p += "*.jpg;*.jpeg;*.jpe;";
    if (png)
        p += "*.png;";
    if (gif)
        p += "*.gif";
    // The newer formats have no box of their own: any scan by type finds
    // them too, after the ticked types.
    if (!p.empty()) {
        if (p.back() != ';')
            p += ';';
        p += kNewerPicturePatterns;
    }
    return p;
}
