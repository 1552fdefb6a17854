/*
 * Feeds made-up mount tables to the parser and checks which mount points come back, in what order
 * and with which ones marked fixed. The removable-disk question is passed in as a callback, so no
 * real device is consulted. The later tests take mount points as plain strings through the
 * settings encodings and back, then join a start folder to its mount point and split it off again.
 * The tests share no state beyond the constant table, so they can run in any order.
 */
#include "scan/scanroots.h"

#include <gtest/gtest.h>

namespace {

// A desktop machine's mount table, trimmed: the lines a user would scan and
// the kernel's, the session's and the containers' that nobody would.
const char kMountInfo[] =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:22 / /sys rw,nosuid - sysfs sysfs rw\n"
    "25 22 0:5 / /dev rw,nosuid - devtmpfs udev rw\n"
    "26 25 0:23 / /dev/pts rw - devpts devpts rw\n"
    "27 22 0:24 / /run rw - tmpfs tmpfs rw\n"
    "28 24 0:25 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "29 22 8:3 / /home rw,relatime shared:2 - ext4 /dev/sda3 rw\n"
    "30 22 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
    "31 22 7:0 / /snap/core/100 ro - squashfs /dev/loop0 ro\n"
    "32 27 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "33 22 8:17 / /media/me/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
    "34 27 8:33 / /run/media/me/CARD rw - exfat /dev/sdc1 rw\n"
    "35 22 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n"
    "36 22 0:51 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw\n"
    "37 22 0:52 / /tmp rw - tmpfs tmpfs rw\n"
    "38 22 0:53 / /mnt/share rw - cifs //srv/share rw\n"
    "39 22 0:54 /@data /data rw - btrfs /dev/sda4 rw\n"
    "40 22 0:55 / /mnt/tab\\011and\\134slash rw - ext4 /dev/sdd1 rw\n"
    "41 22 8:2 / /home rw - ext4 /dev/sda2 rw\n";

TEST(ScanRoots, RealFileSystemsAreListedAndOnlyLocalDisksTicked)
{
    // Keyed on the major:minor field: 8:17 is the USB stick and 8:33 the card. /boot/efi is vfat
    // like the stick yet expected ticked, so the file system type alone cannot decide it.
    const auto removable = [](const std::string& mm) { return mm == "8:17" || mm == "8:33"; };
    const std::vector<ScanRoot> roots = ParseScanRoots(kMountInfo, removable);
    // Sorted by mount point, not in table order: /home precedes /boot/efi in the table but follows
    // it here. The octal escapes must come out decoded, \040 as a space, \011 as a tab and \134 as
    // a backslash.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"/", true},
        {"/boot/efi", true},
        {"/data", true},
        // The later mount over /home is the one that shows.
        {"/home", true},
        {"/media/me/USB Stick", false},
        {"/mnt/nas", false},
        {"/mnt/share", false},
        {"/mnt/tab\tand\\slash", true},
        {"/run/media/me/CARD", false},
        {"/tmp", false},
    };
    std::vector<std::pair<std::string, bool>> got;
    for (const ScanRoot& r : roots)
        got.emplace_back(r.mountPoint, r.fixed);
    EXPECT_EQ(got, expected);
}

TEST(ScanRoots, TheRootFolderIsAlwaysThere)
{
    const auto none = [](const std::string&) { return false; };
    // A container: the root is an overlay, the rest is the kernel's.
    const char container[] = "500 400 0:60 / / rw - overlay overlay rw,lowerdir=/x\n"
                             "501 500 0:61 / /proc rw - proc proc rw\n";
    const auto roots = ParseScanRoots(container, none);
    // An assert, because the next lines index roots[0].
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].mountPoint, "/");
    EXPECT_TRUE(roots[0].fixed);
    // Even with no usable mount line the result holds one root.
    ASSERT_EQ(ParseScanRoots("garbage\n\n", none).size(), 1u);
}

TEST(ScanRoots, MountPointsRoundTripThroughTheSettingsForms)
{
    // Awkward cases on purpose: a percent sign, which is also the escape character, a lone \xe9
    // byte that is not valid UTF-8, control characters, and two names differing only in case.
    const std::string points[] = {"/",          "/home",      "/media/me/USB Stick",
                                  "/mnt/UPPER", "/mnt/a;b%c", "/mnt/caf\xe9\n\t\\",
                                  "/mnt/upper"};
    std::vector<std::string> all(std::begin(points), std::end(points));
    EXPECT_EQ(DecodeTickedRoots(EncodeTickedRoots(all)), all);
    for (const std::string& mp : points) {
        std::string back;
        ASSERT_TRUE(DecodeRootId(EncodeRootId(mp), back)) << mp;
        EXPECT_EQ(back, mp);
    }
    EXPECT_EQ(ScanDirValueName("/"), "ScanDir/");
    EXPECT_EQ(ScanDirValueName("/home"), "ScanDir/home");
    // Capitals and the space become a percent sign and two hex digits, U being 55 and the space
    // 20. So /mnt/UPPER gives a name ten characters longer than /mnt/upper, two extra for each of
    // five letters.
    EXPECT_EQ(ScanDirValueName("/media/USB stick"), "ScanDir/media/%55%53%42%20stick");
    // Value names compare without regard to case: mount points that differ
    // only in case must still give names that differ then.
    EXPECT_NE(ScanDirValueName("/mnt/UPPER").size(), ScanDirValueName("/mnt/upper").size());
    std::string ignored;
    // An escape needs two hex digits, and here the text ends after one.
    EXPECT_FALSE(DecodeRootId("/bad%4", ignored));
    // A bare capital is refused, since the encoder would have written %43 for the C.
    EXPECT_FALSE(DecodeRootId("/Capital", ignored));
}

TEST(ScanRoots, StartFoldersJoinTheirRootAndComeBack)
{
    // The slash between the parts must appear once: "/" with "/Photos" must not give "//Photos".
    const struct {
        const char* mount;
        const char* start;
        const char* joined;
    } joins[] = {
        {"/", "/", "/"},
        {"/", "/Photos", "/Photos"},
        {"/home", "/", "/home/"},
        {"/home", "/Photos/2024", "/home/Photos/2024"},
    };
    for (const auto& j : joins)
        EXPECT_EQ(JoinRootPath(j.mount, j.start), j.joined);

    // The reverse direction, where an empty start means the folder is not under that mount.
    // /homework begins with the text /home but has no slash after it, so it must not match.
    const struct {
        const char* mount;
        const char* folder;
        const char* start;
    } chosen[] = {
        {"/", "/", "/"},          {"/", "/Photos/2024", "/Photos/2024"}, {"/home", "/home", "/"},
        {"/home", "/home/", "/"}, {"/home", "/home/Photos", "/Photos"},  {"/home", "/homework", ""},
        {"/home", "/etc", ""},
    };
    for (const auto& c : chosen)
        EXPECT_EQ(StartFolderOnRoot(c.mount, c.folder), c.start) << c.mount << " " << c.folder;
}

} // namespace
