// What the diagnostics cost, through tessera.h, in one run (line format:
// bench/support/BenchTiming.h). "peer" is the same work in the same process
// without the diagnostics: the generator linked in statically, whose start-up
// table never ran, so no hook is installed and a raise only throws.
//
// fail_save_bitmap          a failing tessera_save_bitmap_file (text too long):
//                           the raise builds the process report and stores it
// fail_save_bitmap_viewer   the same with tessera-debugview running, which
//                           receives every report through the shared buffer
// get_matrix, save_png      successful calls: nothing of the diagnostics may run
//
// Usage: tessera_bench_diagnostics [--samples N] [--folder DIR]

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchTiming.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/Destination.h"
#include "generator/QCodeGenerator.h"
#include "tessera.h"

namespace {

volatile long GSink = 0;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "tessera_bench_diagnostics: %s\n", message.c_str());
    std::exit(1);
}

const std::string kTooLong(3000, 'x');
const std::string kUrl = "https://example.com/shop/item?id=12345678901";

size_t CountingWrite(void* context, const void*, size_t count) {
    *static_cast<size_t*>(context) += count;
    return count;
}
int NoSeek(void*, int64_t, int, int64_t*) { return -1; }
int NoSize(void*, int64_t*) { return -1; }

struct TCase {
    const char* Name;
    void (*Ours)();
    void (*Theirs)();
};

std::string GFailingPath;

void OursFailingSave() {
    tessera_generator* g = tessera_generator_new();
    tessera_set_data_utf8(g, kTooLong.data(), kTooLong.size());
    if (tessera_save_bitmap_file(g, GFailingPath.c_str()) == TESSERA_OK) Fail("the save did not fail");
    tessera_generator_free(g);
}
void TheirsFailingSave() {
    QRCodeGenerator::TQCodeGenerator g;
    g.SetData(std::u16string(kTooLong.begin(), kTooLong.end()));
    try {
        QRCodeGenerator::TFileDestination destination(GFailingPath);
        g.SaveBitmap(destination);
        Fail("the save did not fail");
    } catch (const std::exception&) {
        GSink = GSink + 1;
    }
}

void OursMatrix() {
    tessera_generator* g = tessera_generator_new();
    tessera_set_data_utf8(g, kUrl.data(), kUrl.size());
    int32_t rows = 0, columns = 0;
    uint8_t* cells = nullptr;
    if (tessera_get_matrix(g, &rows, &columns, &cells) != TESSERA_OK) Fail("tessera_get_matrix failed");
    GSink = GSink + cells[0];
    tessera_free(cells);
    tessera_generator_free(g);
}
void TheirsMatrix() {
    QRCodeGenerator::TQCodeGenerator g;
    g.SetData(std::u16string(kUrl.begin(), kUrl.end()));
    GSink = GSink + static_cast<long>(g.GetMatrix().Rows);
}

void OursPng() {
    tessera_generator* g = tessera_generator_new();
    tessera_set_data_utf8(g, kUrl.data(), kUrl.size());
    size_t written = 0;
    const tessera_stream stream{&written, &CountingWrite, &NoSeek, &NoSize};
    if (tessera_save_png_stream(g, &stream) != TESSERA_OK) Fail("tessera_save_png_stream failed");
    GSink = GSink + static_cast<long>(written);
    tessera_generator_free(g);
}
void TheirsPng() {
    QRCodeGenerator::TQCodeGenerator g;
    g.SetData(std::u16string(kUrl.begin(), kUrl.end()));
    Varno::Common::Streams::TMemoryStream stream;
    QRCodeGenerator::TStreamDestination destination(stream);
    g.SavePNG(destination);
    GSink = GSink + static_cast<long>(stream.GetSize());
}

void Report(const char* name, const Bench::TPairMedians& medians) {
    std::printf("%s tessera=%.2f peer=%.2f ratio=%.3f\n", name, medians.Tessera, medians.Peer, medians.Ratio());
    std::fflush(stdout);
}

// The real viewer as a child process, until the returned pid is killed.
pid_t StartViewer(const std::filesystem::path& folder) {
    const std::filesystem::path ready = folder / "viewer-ready";
    std::filesystem::remove(ready);
    const pid_t child = fork();
    if (child < 0) Fail("fork failed");
    if (child == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
        execl(TESSERA_DEBUGVIEW, TESSERA_DEBUGVIEW, "--follow", "--ready-file", ready.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!std::filesystem::exists(ready)) Fail("tessera-debugview did not start");
    return child;
}

} // namespace

int main(int argc, char** argv) {
    int samples = 15;
    std::filesystem::path folder = "/tmp";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc)
            samples = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            folder = argv[++i];
        else
            Fail(std::string("unknown argument ") + argv[i]);
    }
    GFailingPath = (folder / "tessera-bench-never-written.bmp").string();

    Report("get_matrix", Bench::CompareInterleaved(&OursMatrix, &TheirsMatrix, samples));
    Report("save_png", Bench::CompareInterleaved(&OursPng, &TheirsPng, samples));
    Report("fail_save_bitmap", Bench::CompareInterleaved(&OursFailingSave, &TheirsFailingSave, samples, 2000));
    const pid_t viewer = StartViewer(folder);
    Report("fail_save_bitmap_viewer", Bench::CompareInterleaved(&OursFailingSave, &TheirsFailingSave, samples, 2000));
    kill(viewer, SIGTERM);
    waitpid(viewer, nullptr, 0);
    return GSink == -1;
}
