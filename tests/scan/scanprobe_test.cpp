#include "list/imagefixtures.h"
#include "scan/scanprobe.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
