// Batch throughput: COUNT short texts to PNG files in a temporary folder, with
// 1, 2, 4, ... workers up to the processor count, each worker with its own
// generator (as the tool's batch mode runs). Prints pictures per second.
// "BatchBench COUNT memory" writes into memory instead, to tell the
// encoder's scaling from the file system's.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"

namespace fs = std::filesystem;

// Builds all the texts first, then runs the whole set once per worker count, timing each run and
// printing its rate and its speedup over the one-worker run. Within a run the threads share a
// counter that hands out text indexes, so faster workers take more pictures; the texts are only
// read. Each run writes to its own subfolder, deleted before the next run begins.
int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const bool toMemory = argc > 2 && std::string(argv[2]) == "memory";
    // hardware_concurrency may return 0 when the count is unknown; at least one worker must run.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    // A writable array, because mkdtemp replaces the X's in place with the name it created.
    char pattern[] = "/tmp/tessera-batch-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path folder = pattern;

    std::vector<std::u16string> texts(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = "ITEM-" + std::to_string(100000 + i) + " https://example.com/" + std::to_string(i);
        // Widening char by char is enough because the text is pure ASCII.
        texts[i].assign(text.begin(), text.end());
    }

    std::vector<unsigned> workerCounts;
    // The strict < keeps the processor count from appearing twice: 8 gives 1, 2, 4, 8 and 6 gives
    // 1, 2, 4, 6. One worker always comes first, so the speedup has its base.
    for (unsigned w = 1; w < processors; w *= 2) workerCounts.push_back(w);
    workerCounts.push_back(processors);

    double single = 0;
    for (unsigned workers : workerCounts) {
        const fs::path out = folder / std::to_string(workers);
        fs::create_directories(out);
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < workers; ++t)
            threads.emplace_back([&] {
                QRCodeGenerator::TQCodeGenerator generator;
                // fetch_add gives each index to exactly one worker; a worker stops at its first
                // index past the end.
                for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                    try {
                        generator.SetData(texts[i]);
                        if (toMemory) {
                            Varno::Common::Streams::TMemoryStream stream;
                            QRCodeGenerator::TStreamDestination destination(stream);
                            generator.SavePNG(destination);
                        } else {
                            QRCodeGenerator::TFileDestination destination(out / (std::to_string(i + 1) + ".png"));
                            generator.SavePNG(destination);
                        }
                    } catch (const std::exception& error) {
                        // Caught per picture, since an exception leaving a thread's function would
                        // terminate the process.
                        std::fprintf(stderr, "line %zu: %s\n", i + 1, error.what());
                        failed = true;
                    }
                }
            });
        // The threads hold references to this pass's locals, so they must end before those go.
        // Thread start-up and joining count in the time.
        for (std::thread& thread : threads) thread.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double rate = static_cast<double>(count) / seconds;
        if (workers == 1) single = rate;
        std::printf("batch_png%s workers=%u pictures=%zu seconds=%.2f pictures_per_second=%.0f speedup=%.2f%s\n",
                    toMemory ? "_memory" : "", workers, count, seconds, rate, rate / single, failed ? " FAILED" : "");
        std::fflush(stdout);
        // Deleted after the clock is read, so the clean-up stays out of the rate.
        fs::remove_all(out);
    }
    fs::remove_all(folder);
    return 0;
}
