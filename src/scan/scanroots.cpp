/*
 * Turns the kernel's mount table into the list of places a scan can start from, and converts mount
 * points and start folders to and from the text kept in the settings. ListScanRoots feeds the
 * table to ParseScanRoots, which splits each line into fields, filters by file system type and
 * place, and asks its probe about removable devices. The encoding half stands apart: the value
 * name and the ticked list are both built on EncodeRootId, and DecodeTickedRoots undoes the list
 * through DecodeRootId. The functions share no changing state.
 */
#include "scan/scanroots.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// /proc/self/mountinfo writes blanks, tabs, new lines and backslashes as
// three octal digits after a backslash.
std::string UnescapeMountField(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The first digit stops at 3 so that the value fits one byte: "\040" gives 0*64 + 4*8 + 0
        // = 32, a blank. A backslash without three such digits after it is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Compares whole path parts: "/home/a" is under "/home", "/homework" is not, and a place is under
// itself. With "/" as top an ordinary path such as "/a" fails, so callers must treat the root
// folder separately.
bool Under(std::string_view path, std::string_view top)
{
    return path.size() >= top.size() && path.substr(0, top.size()) == top &&
           (path.size() == top.size() || path[top.size()] == '/');
}

// File systems that hold no user files: the kernel's views and the layers of
// containers and packages.
bool IsPseudoType(std::string_view type)
{
    // tmpfs is left out on purpose, because ParseScanRoots lists it as a memory disk. The root
    // folder is not held against this table, so an overlay there still counts.
    static const char* const kPseudo[] = {
        "proc",        "sysfs",
        "devtmpfs",    "devpts",
        "cgroup",      "cgroup2",
        "securityfs",  "debugfs",
        "tracefs",     "pstore",
        "bpf",         "mqueue",
        "hugetlbfs",   "configfs",
        "fusectl",     "autofs",
        "binfmt_misc", "efivarfs",
        "rpc_pipefs",  "nsfs",
        "selinuxfs",   "squashfs",
        "ramfs",       "overlay",
        "fuse.lxcfs",  "fuse.gvfsd-fuse",
        "fuse.portal", "nfsd",
        "rootfs",      "zram",
    };
    return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

// A remote type does not keep a mount off the list; it only keeps it from being marked fixed.
bool IsRemoteType(std::string_view type)
{
    static const char* const kRemote[] = {
        "nfs",        "nfs4",        "cifs",        "smb3",  "smbfs",
        "ncpfs",      "afs",         "ceph",        "9p",    "glusterfs",
        "fuse.sshfs", "fuse.rclone", "fuse.davfs2", "davfs", "fuse.glusterfs",
        "lustre",     "gfs2",
    };
    return std::find(std::begin(kRemote), std::end(kRemote), type) != std::end(kRemote);
}

// Mount points where the system keeps its own state, never a user's files.
bool IsSystemPlace(std::string_view mp)
{
    if (Under(mp, "/proc") || Under(mp, "/sys") || Under(mp, "/dev"))
        return true;
    // Removable media are mounted under /run/media; the rest of /run is the
    // system's run-time state.
    if (Under(mp, "/run"))
        return !Under(mp, "/run/media") || mp == "/run/media";
    return Under(mp, "/snap") || Under(mp, "/var/lib/snapd") || Under(mp, "/var/lib/docker") ||
           Under(mp, "/var/lib/containers");
}

// The fields are views into line, so its text must outlive them. Runs of blanks yield no empty
// fields.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t end = std::min(line.find(' ', pos), line.size());
        if (end > pos)
            out.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Besides capitals, "%" and ";" are left out: the first opens an escape, the second separates the
// ticked roots.
bool IsIdByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' ||
           c == '-';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool BlockDeviceIsRemovable(const std::string& majorMinor)
{
    const std::string base = "/sys/dev/block/" + majorMinor;
    // A partition's own folder has no such file, so the second try goes up from where the link
    // leads, to the disk holding it. When neither can be read the device counts as not removable.
    for (const char* rel : {"/removable", "/../removable"}) {
        std::ifstream in(base + rel);
        int flag = 0;
        if (in >> flag)
            return flag != 0;
    }
    return false;
}

std::vector<ScanRoot> ParseScanRoots(std::string_view mountinfo, const RemovableProbe& removable)
{
    // Mount point -> root; a later mount over the same place hides the earlier.
    std::map<std::string, ScanRoot> roots;
    size_t pos = 0;
    while (pos < mountinfo.size()) {
        size_t end = mountinfo.find('\n', pos);
        if (end == std::string_view::npos)
            end = mountinfo.size();
        const std::vector<std::string_view> f = Fields(mountinfo.substr(pos, end - pos));
        pos = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source super
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // The optional fields vary in number, so type and source are found from the dash. Six
        // fields must precede it, and two must follow for dash[1] and dash[2] to exist.
        if (f.size() < 7 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3)
            continue;
        // Unescaped only after the split, since a blank inside the mount point would otherwise cut
        // it in two.
        const std::string mp = UnescapeMountField(f[4]);
        const std::string_view majorMinor = f[2];
        const std::string_view type = dash[1];
        const std::string source = UnescapeMountField(dash[2]);
        if (mp.empty() || mp[0] != '/')
            continue;
        ScanRoot root{mp, false};
        const bool remote = IsRemoteType(type);
        const bool onMedia = Under(mp, "/media") || Under(mp, "/run/media");
        if (mp == "/") {
            // Whatever carries the root folder counts, an overlay in a
            // container included.
            root.fixed =
                !remote && !(source.rfind("/dev/", 0) == 0 && removable(std::string(majorMinor)));
        } else {
            if (IsSystemPlace(mp) || IsPseudoType(type))
                continue;
            const bool blockDevice = source.rfind("/dev/", 0) == 0;
            // A memory disk elsewhere (a tmpfs /tmp) is listed like a RAM
            // disk, not ticked.
            const bool memory = type == "tmpfs";
            // zfs and btrfs are let in by type because their source need not be a /dev path, as
            // with a zfs dataset name.
            if (!remote && !blockDevice && !onMedia && !memory && type != "zfs" && type != "btrfs")
                continue;
            // The probe comes last, so it is asked only about local /dev sources outside the media
            // folders.
            root.fixed = !remote && !onMedia && !memory &&
                         !(blockDevice && removable(std::string(majorMinor)));
        }
        roots[mp] = root;
    }
    // Also covers an empty or unreadable table: the result is then "/" alone, marked fixed.
    if (roots.find("/") == roots.end())
        roots["/"] = ScanRoot{"/", true};
    std::vector<ScanRoot> out;
    out.reserve(roots.size());
    for (auto& [mp, root] : roots)
        out.push_back(std::move(root));
    return out;
}

std::vector<ScanRoot> ListScanRoots()
{
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return ParseScanRoots(text.str(), BlockDeviceIsRemovable);
}

std::string EncodeRootId(std::string_view mountPoint)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(mountPoint.size());
    // The byte must be unsigned: as a negative char, c >> 4 would index before kHex. The byte 0xC3
    // becomes "%C3".
    for (unsigned char c : mountPoint) {
        if (IsIdByte(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Builds the result aside, so mountPoint is left untouched on failure.
bool DecodeRootId(std::string_view id, std::string& mountPoint)
{
    std::string out;
    for (size_t i = 0; i < id.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        if (c == '%') {
            // Both digits must be there: "%4" is refused, while "%20" gives 2*16 + 0 = 32.
            if (i + 2 >= id.size())
                return false;
            const int hi = HexValue(id[i + 1]), lo = HexValue(id[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += char(hi * 16 + lo);
            i += 2;
        } else if (IsIdByte(c)) {
            out += char(c);
        } else {
            return false;
        }
    }
    mountPoint = std::move(out);
    return true;
}

std::string ScanDirValueName(std::string_view mountPoint)
{
    return "ScanDir" + EncodeRootId(mountPoint);
}

std::string EncodeTickedRoots(const std::vector<std::string>& mountPoints)
{
    std::string out;
    for (const std::string& mp : mountPoints)
        out += EncodeRootId(mp) + ';';
    return out;
}

// Empty or undecodable pieces are skipped without losing the rest: "/;/home;;%4;" gives "/" and
// "/home". The last ";" may be missing.
std::vector<std::string> DecodeTickedRoots(std::string_view value)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < value.size()) {
        size_t end = value.find(';', pos);
        if (end == std::string_view::npos)
            end = value.size();
        std::string mp;
        if (end > pos && DecodeRootId(value.substr(pos, end - pos), mp))
            out.push_back(std::move(mp));
        pos = end + 1;
    }
    return out;
}

std::string JoinRootPath(std::string_view mountPoint, std::string_view startFolder)
{
    std::string out(mountPoint);
    // Drops one of two meeting slashes but never adds one, so below "/home" the start folder has
    // to bring its own.
    if (!out.empty() && out.back() == '/' && !startFolder.empty() && startFolder[0] == '/')
        startFolder.remove_prefix(1);
    out += startFolder;
    return out;
}

// Works on the text alone: links and ".." are not resolved. Trailing slashes are ignored on both
// sides, though a lone "/" is kept.
std::string StartFolderOnRoot(std::string_view mountPoint, std::string_view folder)
{
    std::string_view mp = mountPoint;
    while (mp.size() > 1 && mp.back() == '/')
        mp.remove_suffix(1);
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (mp == "/")
        return folder.empty() || folder[0] != '/' ? std::string() : std::string(folder);
    if (!Under(folder, mp))
        return {};
    const std::string_view rest = folder.substr(mp.size());
    // Under has made sure that what remains is empty or begins with "/", the form JoinRootPath
    // needs.
    return rest.empty() ? std::string("/") : std::string(rest);
}
