#pragma once

// The per-user settings store that stands in for the registry: typed values
// (strings and 32-bit numbers) under backslash-separated key paths, kept in
// one file under $XDG_CONFIG_HOME/tavrel32/. Key and value names compare
// without regard to ASCII case, as the registry does.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RootKey { CurrentUser, Users };

// The registry's value types that the program uses; other types read back as
// raw bytes.
enum : uint32_t { kRegNone = 0, kRegSz = 1, kRegBinary = 3, kRegDword = 4 };

struct RegValue {
    uint32_t type = kRegNone;
    std::string data; // the stored bytes; a string keeps its terminating NUL
};

// Case-insensitive ordering for key and value names.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

using RegValues = std::map<std::string, RegValue, NameLess>;
// Full key name ("HKEY_CURRENT_USER\Control Panel\Desktop") -> its values.
using RegKeys = std::map<std::string, RegValues, NameLess>;

// A settings file with lines that could not be read: those lines were left
// out, the rest kept, and the damaged file copied aside. A file that could
// not be read at all is moved aside instead.
struct SettingsDamage {
    std::string file;
    std::string keptAs; // empty when no copy could be made
    int damagedLines = 0;
    // Why nothing of the file was read ("is not a regular file"); then it
    // was moved aside whole. Empty when only some lines were damaged.
    std::string unreadable;
};

// The whole store as it lies on disk. All access goes through CRegistryKey;
// this class is public for tests and tools.
class RegistryStore {
public:
    // The file the store lives in: $XDG_CONFIG_HOME/tavrel32/settings.reg.
    static std::string FilePath();

    // Loads the current contents, through a symbolic link. A missing file
    // gives the keys a fresh desktop has ("Control Panel\Desktop" and
    // "Control Panel\Colors" under both roots). In a damaged file every line
    // that parses is kept; the damaged file is copied aside, reported on
    // stderr and recorded for TakeDamage(), and the repaired contents are
    // written in its place.
    static RegKeys Load();
    // The damage found since the last call, once.
    static std::optional<SettingsDamage> TakeDamage();

    // Serialises and parses the file format (exposed for tests and fuzzing).
    static std::string Serialize(const RegKeys& keys);
    // Parse fails on any damaged line; ParseKeeping keeps every line that
    // parses and counts the others.
    static std::optional<RegKeys> Parse(const std::string& text);
    static RegKeys ParseKeeping(const std::string& text, int* damagedLines = nullptr);

    // Applies changes to the file under an exclusive lock: reads the file
    // again, lets `apply` change it, writes it atomically (mode 0600 when
    // new; an existing file keeps its mode and group, and a symbolic link
    // is written through). A write-protected file is refused.
    // Returns false with a reason when the file could not be written.
    static bool Update(const std::function<void(RegKeys&)>& apply, std::string* error = nullptr);

    // Removes a key and its subkeys (the program never does this; tests and
    // tools do).
    static bool DeleteKey(RootKey root, const std::string& path);

    static std::string FullName(RootKey root, const std::string& path);
};

} // namespace platform

// The key that holds every setting of the program.
inline constexpr char kProgramKey[] = "Software\\Helmar Software\\Tavrel\\1.0";

// The registry roots, by their familiar names.
inline constexpr platform::RootKey HKEY_CURRENT_USER = platform::RootKey::CurrentUser;
inline constexpr platform::RootKey HKEY_USERS = platform::RootKey::Users;

// One open key of the settings store. A key that could not be opened makes
// every read and write fail without a message. Writes are collected and
// stored when the key is flushed or destroyed; reads see them at once.
class CRegistryKey {
public:
    CRegistryKey(platform::RootKey root, const std::string& path, bool create);
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    bool IsOpen() const { return m_IsOpen; }

    // Reads into a buffer of maxSize bytes: a stored string that needs more
    // (terminator included) counts as missing. The type is not examined.
    bool ReadString(const std::string& name, std::string& target, size_t maxSize = 256) const;
    // Reads 4 bytes; the narrower forms keep the low 16 or 8 bits.
    bool ReadDword(const std::string& name, uint32_t& target) const;
    bool ReadInt(const std::string& name, int& target) const;
    bool ReadLong(const std::string& name, long& target) const;
    bool ReadShort(const std::string& name, uint16_t& target) const;
    bool ReadByte(const std::string& name, uint8_t& target) const;

    bool WriteString(const std::string& name, const std::string& text);
    bool WriteDword(const std::string& name, uint32_t value);

    // Stores the collected writes. False (with a reason) when the file could
    // not be written; the writes are then lost, as a failed registry write is.
    bool Flush(std::string* error = nullptr);

private:
    const platform::RegValue* Find(const std::string& name) const;
    bool QueryBytes(const std::string& name, size_t bufSize, std::string& out) const;

    std::string m_FullName;
    bool m_Create = false;
    bool m_IsOpen = false;
    platform::RegValues m_Values;  // the key as read at open, with our writes
    platform::RegValues m_Pending; // writes not yet stored
    bool m_CreatePending = false;
};
