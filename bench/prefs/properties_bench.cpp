// Opening the Properties sheet's Information page on a large JPEG against
// the JPEG conversion alone: the median wall time of several runs of each,
// and the peak resident memory of one process doing only that. The fastest
// run of each is shown too: on a busy machine it is the steadier figure.
//   bench_properties [--runs N] [FILE.jpg]   (without a file: a 6000 x 4000
//                                             picture made for the run)
//   bench_properties --one convert|page FILE.jpg   (one run, for the memory)

#include "image/jpeg.h"
#include "list/wallpaperentry.h"
#include "prefs/bmppages.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double Seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Convert(const std::string& jpeg)
{
    const std::string out = "/tmp/bench_properties_convert.bmp";
    if (ConvertJpegToBmp(jpeg, out, 0) != 1)
        std::fprintf(stderr, "conversion failed\n");
    std::remove(out.c_str());
}

void OpenPage(const std::string& jpeg)
{
    CWallpaperEntry entry(jpeg);
    CPropPageBmpInfo page;
    page.SetEntry(entry, 0, nullptr);
    if (!page.GetThumbnail().loaded)
        std::fprintf(stderr, "no thumbnail\n");
}

long PeakKb(const char* self, const char* what, const std::string& jpeg)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self, self, "--one", what, jpeg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

std::string MakePicture()
{
    const std::string path = "/tmp/bench_properties_6000x4000.jpg";
    QImage img(6000, 4000, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 6000, 4000);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(0.5, Qt::yellow);
    g.setColorAt(1, Qt::darkGreen);
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 400; ++i)
        p.fillRect((i * 7919) % 6000, (i * 104729) % 4000, 80, 60,
                   QColor::fromHsv(i % 360, 200, 200));
    p.end();
    img.save(QString::fromStdString(path), "JPG", 90);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        if (std::strcmp(argv[2], "convert") == 0)
            Convert(argv[3]);
        else
            OpenPage(argv[3]);
        return 0;
    }
    int runs = 5;
    std::string jpeg;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            jpeg = argv[i];
    }
    const bool made = jpeg.empty();
    if (made)
        jpeg = MakePicture();
    std::vector<double> convert, page;
    for (int i = 0; i < runs; ++i) {
        convert.push_back(Seconds([&] { Convert(jpeg); }));
        page.push_back(Seconds([&] { OpenPage(jpeg); }));
    }
    const double c = Median(convert), p = Median(page);
    const double cMin = *std::min_element(convert.begin(), convert.end());
    const double pMin = *std::min_element(page.begin(), page.end());
    std::printf("%-28s %10s %8s %12s\n", "", "median ms", "min ms", "peak RSS MB");
    std::printf("%-28s %10.1f %8.1f %12.1f\n", "conversion alone", c * 1e3, cMin * 1e3,
                PeakKb(argv[0], "convert", jpeg) / 1024.0);
    std::printf("%-28s %10.1f %8.1f %12.1f\n", "Information page (thumb)", p * 1e3, pMin * 1e3,
                PeakKb(argv[0], "page", jpeg) / 1024.0);
    std::printf("ratio page / conversion: median %.2f, fastest %.2f\n", p / c, pMin / cMin);
    if (made)
        std::remove(jpeg.c_str());
    return 0;
}
