#pragma once

// The "drives" of the Scan Disks dialog: the mounted file systems a user
// would search, each one line keyed by its mount point, and the forms in
// which their start folders and the ticked set are kept in the settings.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ScanRoot {
    std::string mountPoint; // bytes, as the kernel names it
    // A local disk that is not removable: ticked when nothing is stored.
    bool fixed = false;
};

// What the root list needs to know about a block device beyond the mount
// table: whether it is removable. Given the "major:minor" of the mount.
using RemovableProbe = std::function<bool(const std::string& majorMinor)>;
// /sys/dev/block/<major:minor>/removable, or that of the disk holding a
// partition.
bool BlockDeviceIsRemovable(const std::string& majorMinor);

// The roots of a mountinfo text in mount-point order, each mount point once
// (the mount made last is the one that shows). "/" is always among them.
std::vector<ScanRoot> ParseScanRoots(std::string_view mountinfo, const RemovableProbe& removable);
// The roots of this system (/proc/self/mountinfo).
std::vector<ScanRoot> ListScanRoots();

// The mount point in a form that survives the settings store, whose value
// names compare without regard to letter case: a-z, 0-9, "/", ".", "_" and
// "-" stand as they are, every other byte as "%" and two upper-case hex
// digits. "/media/USB stick" gives "/media/%55%53%42%20stick".
std::string EncodeRootId(std::string_view mountPoint);
// The reverse; false for text that no mount point encodes to.
bool DecodeRootId(std::string_view id, std::string& mountPoint);

// The value that holds a root's start folder: "ScanDir" and the encoded mount
// point ("ScanDir/", "ScanDir/home").
std::string ScanDirValueName(std::string_view mountPoint);
// The ticked set: the encoded mount points, each followed by ";".
std::string EncodeTickedRoots(const std::vector<std::string>& mountPoints);
std::vector<std::string> DecodeTickedRoots(std::string_view value);

// The folder a start folder stands for: the mount point and the start
// folder ("/" + "/Photos" = "/Photos", "/home" + "/" = "/home/").
std::string JoinRootPath(std::string_view mountPoint, std::string_view startFolder);
// The start folder of a chosen folder on a root: "/home/Photos" on "/home"
// gives "/Photos", "/home" gives "/". Empty when the folder is not on it.
std::string StartFolderOnRoot(std::string_view mountPoint, std::string_view folder);
