#include "platform/registry.h"

#include "platform/atomicfile.h"
#include "platform/hexdigit.h"
#include "platform/paths.h"
#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

namespace platform {

namespace {

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

const char* RootName(RootKey root)
{
    return root == RootKey::Users ? "HKEY_USERS" : "HKEY_CURRENT_USER";
}

// The keys a fresh desktop already has; the wallpaper and colour code opens
// them without creating them.
RegKeys FreshKeys()
{
    RegKeys k;
    k[RegistryStore::FullName(RootKey::CurrentUser, "Control Panel\\Desktop")];
    k[RegistryStore::FullName(RootKey::CurrentUser, "Control Panel\\Colors")];
    k[RegistryStore::FullName(RootKey::Users, ".DEFAULT\\Control Panel\\Desktop")];
    k[RegistryStore::FullName(RootKey::Users, ".DEFAULT\\Control Panel\\Colors")];
    return k;
}

const char kHeader[] =
    "; Tavrel 32 settings. Kept by the program; edit only while it is not running.\n";

void AppendEscaped(std::string& out, const std::string& s)
{
    static const char hex[] = "0123456789abcdef";
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

// Parses a quoted, escaped text starting at s[pos] == '"'; pos ends after the
// closing quote.
bool ParseQuoted(const std::string& s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= s.size())
            return false;
        char e = s[pos++];
        if (e == 'x') {
            if (pos + 2 > s.size())
                return false;
            int h = HexDigitValue(s[pos]), l = HexDigitValue(s[pos + 1]);
            if (h < 0 || l < 0)
                return false;
            out += static_cast<char>(h * 16 + l);
            pos += 2;
        } else if (e == '\\' || e == '"') {
            out += e;
        } else {
            return false;
        }
    }
    return false;
}

bool ParseHexBytes(const std::string& s, std::string& out)
{
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ',' || s[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 2 > s.size())
            return false;
        int h = HexDigitValue(s[i]), l = HexDigitValue(s[i + 1]);
        if (h < 0 || l < 0)
            return false;
        out += static_cast<char>(h * 16 + l);
        i += 2;
    }
    return true;
}

// A settings file holds a few kilobytes; one far beyond that is no settings
// file of ours, and parsing it would hold the start up for a long time.
constexpr size_t kMaxSettingsBytes = size_t(4) << 20;

// At most `limit` bytes and one more, so that a file that grew past the
// limit since fstat shows it.
std::string ReadWholeFile(int fd, bool& ok, size_t limit)
{
    std::string text;
    char buf[8192];
    ok = true;
    while (text.size() <= limit) {
        ssize_t n = read(fd, buf, std::min(sizeof buf, limit + 1 - text.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

std::mutex g_DamageMutex;
std::optional<SettingsDamage> g_Damage; // not yet taken by the program
std::string g_DamagedText;              // the last damaged contents kept aside

// Keeps a copy of the damaged contents beside the settings file (once for
// the same contents) and records it for the program to tell the user.
// The names a damaged settings file is kept under beside itself: the time
// of the find, and a count when that name is taken.
std::string DamagedStamp()
{
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
    return stamp;
}

std::string DamagedName(const std::string& file, const std::string& stamp, int n)
{
    return file + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
}

void KeepDamaged(const std::string& file, const std::string& text, int lines)
{
    std::lock_guard<std::mutex> hold(g_DamageMutex);
    if (text == g_DamagedText)
        return;
    const std::string stamp = DamagedStamp();
    SettingsDamage d;
    d.file = file;
    d.damagedLines = lines;
    AtomicWriteOptions options;
    options.newFileMode = 0600;
    options.followLinks = false;
    for (int n = 0; n < 100 && d.keptAs.empty(); ++n) {
        const std::string aside = DamagedName(file, stamp, n);
        struct stat st {};
        if (lstat(aside.c_str(), &st) == 0)
            continue;
        if (WriteFileAtomically(aside, text, options))
            d.keptAs = aside;
        break;
    }
    g_DamagedText = text;
    if (!d.keptAs.empty())
        std::fprintf(stderr,
                     "tavrel32: %d damaged line(s) in the settings file %s were left out; the "
                     "other settings were kept, and the damaged file was kept as %s\n",
                     lines, file.c_str(), d.keptAs.c_str());
    else
        std::fprintf(stderr,
                     "tavrel32: %d damaged line(s) in the settings file %s were left out; the "
                     "other settings were kept, but no copy of the damaged file could be made\n",
                     lines, file.c_str());
    g_Damage = d;
}

// A settings file that cannot be read at all (not a regular file, or far
// too large) is moved aside whole under the damaged name, which costs no
// copy and keeps whatever it is, and recorded like a damaged one.
void MoveAsideUnreadable(const std::string& file, const std::string& why)
{
    std::lock_guard<std::mutex> hold(g_DamageMutex);
    // A file that could not be moved is met again by every key opened
    // later: it is reported once.
    static std::string s_Stuck;
    if (s_Stuck == file + '\n' + why)
        return;
    const std::string stamp = DamagedStamp();
    SettingsDamage d;
    d.file = file;
    d.unreadable = why;
    for (int n = 0; n < 100 && d.keptAs.empty(); ++n) {
        const std::string aside = DamagedName(file, stamp, n);
        if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            d.keptAs = aside;
        else if (errno != EEXIST)
            break;
    }
    if (!d.keptAs.empty())
        std::fprintf(stderr,
                     "tavrel32: the settings file %s %s and was not read; the settings start from "
                     "their defaults, and the file was moved aside as %s\n",
                     file.c_str(), why.c_str(), d.keptAs.c_str());
    else
        std::fprintf(stderr,
                     "tavrel32: the settings file %s %s and was not read; the settings start from "
                     "their defaults, but the file could not be moved aside\n",
                     file.c_str(), why.c_str());
    s_Stuck = d.keptAs.empty() ? file + '\n' + why : std::string();
    g_Damage = d;
}

// Reads and parses the file, following a symbolic link. Lines that do not
// parse are left out and the rest kept; `damaged` tells whether any were.
// stored: the file's bytes when it was read whole and undamaged.
RegKeys LoadFile(const std::string& file, bool* damaged = nullptr,
                 std::optional<std::string>* stored = nullptr)
{
    if (damaged)
        *damaged = false;
    struct stat st {};
    const int fd = OpenRegularFile(file, &st);
    if (fd < 0) {
        // A FIFO, a device, a socket or a folder at the name: never waited for.
        if (errno == EINVAL || errno == EISDIR)
            MoveAsideUnreadable(file, "is not a regular file");
        return FreshKeys();
    }
    bool ok = false;
    std::string text;
    if (static_cast<uint64_t>(st.st_size) <= kMaxSettingsBytes)
        text = ReadWholeFile(fd, ok, kMaxSettingsBytes);
    close(fd);
    if (static_cast<uint64_t>(st.st_size) > kMaxSettingsBytes ||
        (ok && text.size() > kMaxSettingsBytes)) {
        MoveAsideUnreadable(file, "is larger than " + std::to_string(kMaxSettingsBytes >> 20) +
                                      " MB, more than any settings file holds,");
        return FreshKeys();
    }
    if (!ok)
        return FreshKeys();
    int lines = 0;
    RegKeys keys = RegistryStore::ParseKeeping(text, &lines);
    if (lines == 0) {
        if (stored)
            *stored = std::move(text);
        return keys;
    }
    KeepDamaged(file, text, lines);
    for (auto& [name, values] : FreshKeys())
        keys.emplace(name, values);
    if (damaged)
        *damaged = true;
    return keys;
}

} // namespace

bool NameLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

std::string RegistryStore::FullName(RootKey root, const std::string& path)
{
    std::string p = path;
    while (!p.empty() && p.front() == '\\')
        p.erase(0, 1);
    while (!p.empty() && p.back() == '\\')
        p.pop_back();
    return p.empty() ? std::string(RootName(root)) : std::string(RootName(root)) + "\\" + p;
}

std::string RegistryStore::FilePath()
{
    return ConfigDir() + "/settings.reg";
}

std::string RegistryStore::Serialize(const RegKeys& keys)
{
    std::string out = kHeader;
    char num[16];
    for (const auto& [key, values] : keys) {
        // Key names are the program's own fixed texts and are written as they
        // are, so the file reads like the registry's export format.
        out += "\n[";
        out += key;
        out += "]\n";
        for (const auto& [name, v] : values) {
            out += '"';
            AppendEscaped(out, name);
            out += "\"=";
            const bool plainString = v.type == kRegSz && !v.data.empty() && v.data.back() == '\0' &&
                                     v.data.find('\0') == v.data.size() - 1;
            if (plainString) {
                out += '"';
                AppendEscaped(out, v.data.substr(0, v.data.size() - 1));
                out += '"';
            } else if (v.type == kRegDword && v.data.size() == 4) {
                uint32_t d = 0;
                std::memcpy(&d, v.data.data(), 4);
                std::snprintf(num, sizeof num, "dword:%08x", d);
                out += num;
            } else {
                std::snprintf(num, sizeof num, "hex(%x):", v.type);
                out += num;
                for (size_t i = 0; i < v.data.size(); ++i) {
                    std::snprintf(num, sizeof num, i ? ",%02x" : "%02x",
                                  static_cast<unsigned char>(v.data[i]));
                    out += num;
                }
            }
            out += '\n';
        }
    }
    return out;
}

namespace {

// One "name"=value line.
bool ParseValueLine(const std::string& line, std::string& name, RegValue& v)
{
    if (line.empty() || line[0] != '"')
        return false;
    size_t p = 0;
    if (!ParseQuoted(line, p, name) || p >= line.size() || line[p] != '=')
        return false;
    ++p;
    if (p < line.size() && line[p] == '"') {
        std::string s;
        if (!ParseQuoted(line, p, s) || p != line.size())
            return false;
        v.type = kRegSz;
        v.data = s + '\0';
    } else if (line.compare(p, 6, "dword:") == 0) {
        std::string digits = line.substr(p + 6);
        if (digits.size() != 8)
            return false;
        uint32_t d = 0;
        for (char c : digits) {
            int h = HexDigitValue(c);
            if (h < 0)
                return false;
            d = d * 16 + static_cast<uint32_t>(h);
        }
        v.type = kRegDword;
        v.data.assign(reinterpret_cast<const char*>(&d), 4);
    } else if (line.compare(p, 4, "hex(") == 0) {
        size_t close = line.find("):", p);
        if (close == std::string::npos || close == p + 4 || close - p - 4 > 8)
            return false;
        uint32_t type = 0;
        for (size_t i = p + 4; i < close; ++i) {
            int h = HexDigitValue(line[i]);
            if (h < 0)
                return false;
            type = type * 16 + static_cast<uint32_t>(h);
        }
        v.type = type;
        if (!ParseHexBytes(line.substr(close + 2), v.data))
            return false;
    } else {
        return false;
    }
    return true;
}

} // namespace

RegKeys RegistryStore::ParseKeeping(const std::string& text, int* damagedLines)
{
    RegKeys keys;
    RegValues* cur = nullptr;
    int damaged = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // The values under a damaged key line belong nowhere we know.
            cur = line.size() > 2 && line.back() == ']' ? &keys[line.substr(1, line.size() - 2)]
                                                        : nullptr;
            if (!cur)
                ++damaged;
            continue;
        }
        std::string name;
        RegValue v;
        if (!cur || !ParseValueLine(line, name, v)) {
            ++damaged;
            continue;
        }
        (*cur)[name] = std::move(v);
    }
    if (damagedLines)
        *damagedLines = damaged;
    return keys;
}

std::optional<RegKeys> RegistryStore::Parse(const std::string& text)
{
    int damaged = 0;
    RegKeys keys = ParseKeeping(text, &damaged);
    if (damaged)
        return std::nullopt;
    return keys;
}

RegKeys RegistryStore::Load()
{
    bool damaged = false;
    RegKeys keys = LoadFile(FilePath(), &damaged);
    // The repaired contents replace the damaged file at once: every key
    // opened later reads the file again and must find the same values.
    if (damaged)
        Update([](RegKeys&) {});
    return keys;
}

std::optional<SettingsDamage> RegistryStore::TakeDamage()
{
    std::lock_guard<std::mutex> hold(g_DamageMutex);
    std::optional<SettingsDamage> d;
    d.swap(g_Damage);
    return d;
}

bool RegistryStore::Update(const std::function<void(RegKeys&)>& apply, std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        return false;
    };
    const std::string file = FilePath();
    const std::string lockPath = file + ".lock";
    int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return fail("cannot open " + lockPath);
    while (flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(lock);
            return fail("cannot lock " + lockPath);
        }
    }
    std::optional<std::string> stored;
    RegKeys keys = LoadFile(file, nullptr, &stored);
    apply(keys);
    const std::string text = Serialize(keys);

    // A file that already holds exactly this is left alone: its write would
    // wait for the disk (the sync of an atomic save) for nothing, and a
    // wallpaper change that ends the program saves mostly unchanged values.
    bool ok = stored && *stored == text;
    std::string why;
    if (!ok) {
        platform::AtomicWriteOptions options;
        options.newFileMode = 0600;
        ok = WriteFileAtomically(file, text, options, &why);
    }
    if (!ok && error)
        *error = why;
    flock(lock, LOCK_UN);
    close(lock);
    return ok;
}

bool RegistryStore::DeleteKey(RootKey root, const std::string& path)
{
    const std::string full = FullName(root, path);
    return Update([&](RegKeys& keys) {
        NameLess less;
        for (auto it = keys.begin(); it != keys.end();) {
            const std::string& k = it->first;
            bool match = !less(k, full) && !less(full, k);
            if (!match && k.size() > full.size() && k[full.size()] == '\\') {
                std::string head = k.substr(0, full.size());
                match = !less(head, full) && !less(full, head);
            }
            it = match ? keys.erase(it) : std::next(it);
        }
    });
}

} // namespace platform

using platform::RegistryStore;
using platform::RegValue;

CRegistryKey::CRegistryKey(platform::RootKey root, const std::string& path, bool create)
    : m_FullName(RegistryStore::FullName(root, path)), m_Create(create)
{
    platform::RegKeys keys = RegistryStore::Load();
    auto it = keys.find(m_FullName);
    if (it != keys.end()) {
        m_IsOpen = true;
        m_Values = it->second;
    } else if (create) {
        // Created when the key is stored, together with its parents.
        m_IsOpen = true;
        m_CreatePending = true;
    }
}

CRegistryKey::~CRegistryKey()
{
    Flush();
}

const RegValue* CRegistryKey::Find(const std::string& name) const
{
    auto it = m_Values.find(name);
    return it == m_Values.end() ? nullptr : &it->second;
}

bool CRegistryKey::QueryBytes(const std::string& name, size_t bufSize, std::string& out) const
{
    if (!m_IsOpen)
        return false;
    const RegValue* v = Find(name);
    if (!v || v->data.size() > bufSize)
        return false;
    out = v->data;
    return true;
}

bool CRegistryKey::ReadString(const std::string& name, std::string& target, size_t maxSize) const
{
    std::string bytes;
    if (!QueryBytes(name, maxSize, bytes))
        return false;
    size_t nul = bytes.find('\0');
    target = nul == std::string::npos ? bytes : bytes.substr(0, nul);
    return true;
}

bool CRegistryKey::ReadDword(const std::string& name, uint32_t& target) const
{
    std::string bytes;
    if (!QueryBytes(name, 4, bytes))
        return false;
    // Fewer than 4 stored bytes replace only the low bytes, as a short read
    // into the caller's buffer does.
    std::memcpy(&target, bytes.data(), bytes.size());
    return true;
}

bool CRegistryKey::ReadInt(const std::string& name, int& target) const
{
    uint32_t v = static_cast<uint32_t>(target);
    if (!ReadDword(name, v))
        return false;
    target = static_cast<int>(v);
    return true;
}

bool CRegistryKey::ReadLong(const std::string& name, long& target) const
{
    uint32_t v = static_cast<uint32_t>(target);
    if (!ReadDword(name, v))
        return false;
    target = static_cast<long>(static_cast<int32_t>(v));
    return true;
}

bool CRegistryKey::ReadShort(const std::string& name, uint16_t& target) const
{
    uint32_t v = target;
    if (!ReadDword(name, v))
        return false;
    target = static_cast<uint16_t>(v & 0xffff);
    return true;
}

bool CRegistryKey::ReadByte(const std::string& name, uint8_t& target) const
{
    uint32_t v = target;
    if (!ReadDword(name, v))
        return false;
    target = static_cast<uint8_t>(v & 0xff);
    return true;
}

bool CRegistryKey::WriteString(const std::string& name, const std::string& text)
{
    if (!m_IsOpen)
        return false;
    RegValue v{platform::kRegSz, text + '\0'};
    m_Values[name] = v;
    m_Pending[name] = v;
    return true;
}

bool CRegistryKey::WriteDword(const std::string& name, uint32_t value)
{
    if (!m_IsOpen)
        return false;
    RegValue v{platform::kRegDword, std::string(reinterpret_cast<const char*>(&value), 4)};
    m_Values[name] = v;
    m_Pending[name] = v;
    return true;
}

bool CRegistryKey::Flush(std::string* error)
{
    if (!m_IsOpen || (m_Pending.empty() && !m_CreatePending))
        return true;
    platform::RegValues pending;
    pending.swap(m_Pending);
    const bool create = m_CreatePending;
    m_CreatePending = false;
    const std::string full = m_FullName;
    return RegistryStore::Update(
        [&](platform::RegKeys& keys) {
            if (create) {
                // The registry creates the missing parents with the key.
                for (size_t p = full.find('\\', full.find('\\') + 1); p != std::string::npos;
                     p = full.find('\\', p + 1))
                    keys[full.substr(0, p)];
            }
            auto& values = keys[full];
            for (auto& [name, v] : pending)
                values[name] = v;
        },
        error);
}
