// Loads every thumbnail of a folder with the browser's loader, as the
// thumbnail view would with all cells wanted in order, and keeps them as the
// view keeps them. Prints one line:
//   files=N threads=T total_ms=... first_screen_ms=... cpu_ms=... peak_rss_mb=...
//
//   bench_thumbnails FOLDER [THREADS=5] [SIZE=100] [FIRST_SCREEN=96]
//
// FIRST_SCREEN is the number of cells on a first screen (96: 16 columns by 6
// rows, a maximised window on a 1920 x 1080 screen).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "browser/FolderListing.h"
#include "browser/ThumbnailLoader.h"
#include "imagefiles/LzwSlots.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_thumbnails FOLDER [THREADS] [SIZE] [FIRST_SCREEN]\n");
        return 1;
    }
    const int threads = argc > 2 ? std::atoi(argv[2]) : vtl::ThumbnailLoader::kMaxThreads;
    const int size = argc > 3 ? std::atoi(argv[3]) : 100;
    const std::size_t firstScreen = argc > 4 ? static_cast<std::size_t>(std::atoi(argv[4])) : 96;
    vtl::installLzwCoders();

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::vector<std::string> files = vtl::listPictureFiles(argv[1]);
    const std::size_t first = std::min(firstScreen, files.size());

    std::mutex m;
    std::condition_variable done;
    std::vector<vtl::Thumbnail> kept(files.size());
    std::size_t delivered = 0, firstDelivered = 0, failed = 0;
    Clock::time_point firstAt = start;
    vtl::ThumbnailLoader loader(
        [&](std::uint64_t, std::size_t i, vtl::Thumbnail t) {
            const std::lock_guard lock(m);
            if (!t.loaded()) ++failed;
            kept[i] = std::move(t);
            ++delivered;
            if (i < first && ++firstDelivered == first) firstAt = Clock::now();
            done.notify_all();
        },
        threads, size);
    loader.startBatch(files);
    std::vector<std::size_t> all(files.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    loader.want(all);
    loader.waitIdle();
    const auto end = Clock::now();

    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("files=%zu threads=%d total_ms=%.1f first_screen_ms=%.1f cpu_ms=%.1f peak_rss_mb=%.1f failed=%zu\n",
                files.size(), loader.threads(), ms(end - start), ms(firstAt - start), cpuMs,
                static_cast<double>(ru.ru_maxrss) / 1024.0, failed);
    return failed == 0 && delivered == files.size() ? 0 : 2;
}
