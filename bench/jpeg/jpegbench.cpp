// ConvertJpegToBmp against djpeg, both as whole processes, on the pictures
// named on the command line: the median wall time of several runs and the
// peak resident memory of each, as one table; net/BMP is our peak less what
// the process holds without a picture, over the size of the BMP written.
//   bench_jpeg [--runs N] FILE.jpg...
//   bench_jpeg --convert SOURCE DESTINATION MODE   (one conversion, for timing)

#include "image/jpeg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double seconds = 0;
    long maxRssKb = 0;
    bool ok = false;
};

Run RunProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.maxRssKb = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

Run Median(const std::vector<std::string>& argv, int runs)
{
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(RunProcess(argv));
    std::sort(all.begin(), all.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run m = all[all.size() / 2];
    for (const Run& r : all) {
        m.maxRssKb = std::max(m.maxRssKb, r.maxRssKb);
        m.ok = m.ok && r.ok;
    }
    return m;
}

long FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

bool SameFile(const std::string& a, const std::string& b)
{
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa && fb;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (same) {
        size_t na = std::fread(ba.data(), 1, ba.size(), fa);
        size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
        same = na == nb && std::memcmp(ba.data(), bb.data(), na) == 0;
        if (na == 0)
            break;
    }
    if (fa)
        std::fclose(fa);
    if (fb)
        std::fclose(fb);
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--convert") == 0)
        return ConvertJpegToBmp(argv[2], argv[3], std::atoi(argv[4])) == 1 ? 0 : 1;

    int runs = 5;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--runs N] FILE.jpg...\n", argv[0]);
        return 2;
    }
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    self[n] = 0;
    const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string ours = std::string(tmp) + "/bench_jpeg_ours.bmp";
    std::string theirs = std::string(tmp) + "/bench_jpeg_djpeg.bmp";

    const char* flags[3][3] = {
        {"-bmp", nullptr, nullptr}, {"-grayscale", "-bmp", nullptr}, {"-colors", "236", "-bmp"}};
    const double goals[3] = {0.75, 0.95, 1.0};
    // What a process of ours holds before it decodes anything (the C++
    // runtime and the libraries), taken off to relate the rest to the BMP.
    const long baseKb = RunProcess({self, "--convert", "/nonexistent", ours, "0"}).maxRssKb;
    std::printf("our process without a picture: %.1f MB\n", double(baseKb) / 1024);
    std::printf("%-28s %4s %9s %9s %6s %5s %9s %9s %7s %5s\n", "picture", "mode", "ours ms",
                "djpeg ms", "ratio", "goal", "ours MB", "djpeg MB", "net/BMP", "same");
    int status = 0;
    for (int i = first; i < argc; ++i) {
        std::string src = argv[i];
        const char* base = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
        for (int mode = 0; mode < 3; ++mode) {
            Run a = Median({self, "--convert", src, ours, std::to_string(mode)}, runs);
            std::vector<std::string> d = {"djpeg"};
            for (const char* f : flags[mode])
                if (f)
                    d.push_back(f);
            d.insert(d.end(), {"-outfile", theirs, src});
            Run b = Median(d, runs);
            double ratio = a.seconds / b.seconds;
            double bmpMb = double(FileSize(ours)) / (1 << 20);
            double oursMb = double(a.maxRssKb) / 1024;
            bool same = SameFile(ours, theirs);
            std::printf("%-28s %4d %9.1f %9.1f %6.2f %5.2f %9.1f %9.1f %7.2f %5s\n", base, mode,
                        a.seconds * 1e3, b.seconds * 1e3, ratio, goals[mode], oursMb,
                        double(b.maxRssKb) / 1024, (oursMb - double(baseKb) / 1024) / bmpMb,
                        same ? "yes" : "NO");
            if (!a.ok || !b.ok)
                status = 1;
        }
    }
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    return status;
}
