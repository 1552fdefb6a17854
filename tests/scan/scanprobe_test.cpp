#include "list/imagefixtures.h"
#include "scan/scanprobe.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Probing on several threads must not change what is reported or its
// order: the reports are the walk's, each file with its own facts.
TEST(ScanAndProbe, ReportsComeInWalkOrderWithEachFileProbed)
{
    testenv::TempDir tmp;
    for (int d = 0; d < 12; ++d) {
        const std::string dir = tmp.file("d" + std::to_string(d) + "/sub");
        fs::create_directories(dir);
        for (int f = 0; f < 30; ++f) {
            const std::string path = dir + "/f" + std::to_string(f) + ".bmp";
            // Width f + 1 tells each file's facts from its neighbours'.
            testenv::WriteFile(path, f % 3 == 0 ? std::string("junk")
                                                : fixtures::BmpHeader(f + 1, 2, 24, 78));
        }
    }
    std::vector<std::pair<int, std::string>> walk;
    ScanDirectory(
        tmp.path(), "*.bmp",
        [&](int kind, const std::string& path, const ScanDirEntry&) {
            walk.emplace_back(kind, path);
        },
        [] { return true; });

    for (unsigned threads : {1u, 4u}) {
        ScanProber prober(threads);
        std::vector<ScanReport> reports;
        int batches = 0;
        EXPECT_TRUE(ScanAndProbe(
            tmp.path(), "*.bmp", [] { return true; },
            [&](std::vector<ScanReport>&& batch) {
                ++batches;
                for (ScanReport& r : batch)
                    reports.push_back(std::move(r));
            },
            prober));
        ASSERT_EQ(reports.size(), walk.size()) << threads;
        EXPECT_GT(batches, 1);
        for (size_t i = 0; i < walk.size(); ++i) {
            EXPECT_EQ(reports[i].kind, walk[i].first);
            EXPECT_EQ(reports[i].path, walk[i].second);
            if (reports[i].kind != kScanItemFile)
                continue;
            const int f = std::stoi(fs::path(reports[i].path).stem().string().substr(1));
            EXPECT_EQ(reports[i].entry.IsInfoKnown(), f % 3 != 0) << reports[i].path;
            if (f % 3 != 0)
                EXPECT_EQ(reports[i].entry.m_Width, f + 1) << reports[i].path;
        }
    }
}

// Files with picture names that are no regular files: none may be opened
// for reading (a FIFO would wait for a writer for ever, /dev/zero would
// never end), each is dropped, and the real pictures beside them, a link to
// one among them, are found.
TEST(ScanAndProbe, OnlyRegularFilesAreProbed)
{
    // A hang fails the test instead of waiting for the suite's timeout.
    alarm(60);
    testenv::TempDir tmp;
    const std::string picture = fixtures::BmpHeader(4, 2, 24, 78);
    testenv::WriteFile(tmp.file("real.bmp"), picture);
    fs::create_directories(tmp.file("sub"));
    testenv::WriteFile(tmp.file("sub/deep.bmp"), picture);
    ASSERT_EQ(mkfifo(tmp.file("fifo.bmp").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tmp.file("zero.bmp"));
    fs::create_symlink(tmp.file("fifo.bmp"), tmp.file("tofifo.bmp"));
    fs::create_symlink(tmp.file("real.bmp"), tmp.file("link.bmp"));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = tmp.file("sock.bmp");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    for (const char* name : {"fifo.bmp", "zero.bmp", "tofifo.bmp", "sock.bmp", "missing.bmp"})
        EXPECT_FALSE(ProbeFoundFile(tmp.file(name)).IsInfoKnown()) << name;
    const CWallpaperEntry link = ProbeFoundFile(tmp.file("link.bmp"));
    EXPECT_TRUE(link.IsInfoKnown());
    EXPECT_EQ(link.m_Path, tmp.file("link.bmp"));
    EXPECT_EQ(link.m_Width, 4);

    ScanProber prober(4);
    std::vector<std::string> found;
    EXPECT_TRUE(ScanAndProbe(
        tmp.path(), "*.bmp", [] { return true; },
        [&](std::vector<ScanReport>&& batch) {
            for (const ScanReport& r : batch)
                if (r.kind == kScanItemFile && r.entry.IsInfoKnown())
                    found.push_back(r.path);
        },
        prober));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{tmp.file("link.bmp"), tmp.file("real.bmp"),
                                               tmp.file("sub/deep.bmp")}));
    close(sock);
    alarm(0);
}

// Held, the probing waits between files; released, it goes on; abandoned,
// it ends at once and leaves the rest unknown.
TEST(ScanProber, APauseHoldsTheProbingAndCancelEndsIt)
{
    testenv::TempDir tmp;
    std::vector<ScanReport> batch;
    for (int i = 0; i < 40; ++i) {
        ScanReport r;
        r.kind = kScanItemFile;
        r.path = tmp.file(std::to_string(i) + ".bmp");
        testenv::WriteFile(r.path, fixtures::BmpHeader(4, 2, 24, 78));
        batch.push_back(r);
    }
    for (const bool cancel : {false, true}) {
        ScanPause pause;
        ScanProber prober(3, &pause);
        std::vector<ScanReport> work = batch;
        pause.Hold();
        std::atomic<bool> done{false};
        std::thread t([&] {
            prober.ProbeAll(work);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(done) << cancel;
        if (cancel)
            pause.Cancel();
        else
            pause.Release();
        t.join();
        size_t known = 0;
        for (const ScanReport& r : work) {
            known += r.entry.IsInfoKnown() ? 1 : 0;
            EXPECT_EQ(r.entry.m_Path, r.path);
        }
        EXPECT_EQ(known, cancel ? 0u : work.size()) << cancel;
    }
}

} // namespace
