// The tool's batch against the C API's save of the same pictures, in one run:
// N texts ("ITEM-K https://example.com/I", as scripts/bench.sh writes them),
// one 200 x 200 PNG file each into a new folder,
//   tessera  `tessera --batch LIST -o FOLDER -j W`, the whole process timed;
//   peer     W threads, each with its own generator, tessera_set_data_utf8 and
//            tessera_save_png_file for the next text, into another new folder.
// Both sides alternate for R rounds (which goes first alternates too); the
// line gives the medians in microseconds per picture and worker (time x W /
// N), so ratio >= 0.91 means the batch costs at most 10 % more than saving
// through the API. The first round's pictures must be the same bytes.
//
// Usage: tessera_bench_tool_batch --tool PATH [--texts N] [--workers W]
//        [--rounds R] [--folder DIR]   (defaults 20000, 1, 5, /tmp)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchTiming.h"
#include "tessera.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "tessera_bench_tool_batch: %s\n", message.c_str());
    std::exit(1);
}

double Seconds(const Bench::Clock::time_point start) {
    return std::chrono::duration<double>(Bench::Clock::now() - start).count();
}

// The tool as a user runs it, standard error into the folder's log.
double RunTool(const std::string& tool, const fs::path& list, const fs::path& out, unsigned workers,
               const fs::path& log) {
    const std::string j = std::to_string(workers), o = out.string(), l = list.string();
    std::vector<char*> argv = {const_cast<char*>(tool.c_str()), const_cast<char*>("--batch"),
                               const_cast<char*>(l.c_str()),    const_cast<char*>("-o"),
                               const_cast<char*>(o.c_str()),    const_cast<char*>("-j"),
                               const_cast<char*>(j.c_str()),    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = Bench::Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) Fail("cannot start " + tool);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("the batch failed; see " + log.string());
    const double seconds = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

// What a program of the user's does with the C API for the same pictures.
double RunApi(const std::vector<std::string>& texts, const fs::path& out, unsigned workers) {
    fs::create_directories(out);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto start = Bench::Clock::now();
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            tessera_generator* generator = tessera_generator_new();
            if (!generator) Fail("tessera_generator_new failed");
            const std::string folder = out.string() + "/";
            for (size_t i; (i = next.fetch_add(1)) < texts.size();) {
                const std::string name = folder + std::to_string(i + 1) + ".png";
                if (tessera_set_data_utf8(generator, texts[i].data(), texts[i].size()) != TESSERA_OK ||
                    tessera_save_png_file(generator, name.c_str()) != TESSERA_OK)
                    failed = true;
            }
            tessera_generator_free(generator);
        });
    for (std::thread& thread : threads) thread.join();
    const double seconds = Seconds(start);
    if (failed) Fail(std::string("a save through the API failed: ") + tessera_error_description());
    return seconds;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void CheckSamePictures(const fs::path& tool, const fs::path& api, size_t count) {
    for (size_t i = 1; i <= count; ++i) {
        const std::string name = std::to_string(i) + ".png";
        const std::string ours = ReadAll(tool / name);
        if (ours.empty() || ours != ReadAll(api / name)) Fail("picture " + name + " differs between batch and API");
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string tool;
    size_t count = 20000;
    unsigned workers = 1;
    int rounds = 5;
    fs::path parent = "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool value = i + 1 < argc;
        if (arg == "--tool" && value)
            tool = argv[++i];
        else if (arg == "--texts" && value)
            count = std::max<size_t>(1, std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--workers" && value)
            workers = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (arg == "--rounds" && value)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--folder" && value)
            parent = argv[++i];
        else
            Fail("usage: tessera_bench_tool_batch --tool PATH [--texts N] [--workers W] [--rounds R] [--folder DIR]");
    }
    if (tool.empty()) Fail("--tool PATH is needed");

    std::string pattern = (parent / "tessera-bench-tool-batch-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("cannot make a folder in " + parent.string());
    const fs::path folder = pattern;
    std::vector<std::string> texts;
    {
        std::ofstream list(folder / "texts.txt", std::ios::binary);
        for (size_t i = 0; i < count; ++i) {
            texts.push_back("ITEM-" + std::to_string(100000 + i) + " https://example.com/" + std::to_string(i));
            list << texts.back() << '\n';
        }
        if (!list) Fail("cannot write the list of texts");
    }

    std::vector<double> batch, api;
    for (int r = 0; r < rounds; ++r) {
        const fs::path toolOut = folder / ("tool-" + std::to_string(r)), apiOut = folder / ("api-" + std::to_string(r));
        const auto runTool = [&] {
            batch.push_back(RunTool(tool, folder / "texts.txt", toolOut, workers, folder / "tool.log"));
        };
        const auto runApi = [&] { api.push_back(RunApi(texts, apiOut, workers)); };
        if (r % 2 == 0) {
            runTool();
            runApi();
        } else {
            runApi();
            runTool();
        }
        if (r == 0) CheckSamePictures(toolOut, apiOut, count);
        fs::remove_all(toolOut);
        fs::remove_all(apiOut);
    }
    fs::remove_all(folder);

    const double perPicture = 1e6 * workers / static_cast<double>(count);
    Bench::PrintCase("tool_batch_png_200x200_w" + std::to_string(workers),
                     {Bench::Median(batch) * perPicture, Bench::Median(api) * perPicture},
                     " pictures=" + std::to_string(count) + " workers=" + std::to_string(workers) +
                         " rounds=" + std::to_string(rounds) + " folder=" + parent.string());
    return 0;
}
