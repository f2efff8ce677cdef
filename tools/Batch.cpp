#include "Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "OutputWriter.h"
#include "foundation/streams/Folders.h"
#include "foundation/streams/PathText.h"
#include "foundation/strings/Utf16.h"

namespace Tessera::Tool {

namespace {

using Varno::Common::Streams::Utf8ToPath;
using Varno::Common::Strings::kValidUtf8;
using Varno::Common::Strings::Utf8ToUtf16Strict;

std::vector<std::string> ReadLines(const std::string& listFile) {
    std::string content;
    if (listFile == "-") {
        content.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream file(Utf8ToPath(listFile), std::ios::binary);
        if (!file) throw std::runtime_error("cannot open batch file \"" + listFile + "\"");
        content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) throw std::runtime_error("cannot read batch file \"" + listFile + "\"");
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::size_t stop = end;
        if (stop > start && content[stop - 1] == '\r') --stop;
        lines.emplace_back(content, start, stop - start);
        start = end + 1;
    }
    return lines;
}

const char* Extension(TOutputType type) {
    switch (type) {
    case TOutputType::Png: return ".png";
    case TOutputType::Bmp: return ".bmp";
    default: return ".txt";
    }
}

struct TFailure {
    std::size_t Line;
    std::string Message;
};

class TProgressBar {
public:
    explicit TProgressBar(std::size_t total) : FTotal(total) {}
    void Draw(std::size_t done) const {
        constexpr int kWidth = 40;
        const int filled = FTotal ? static_cast<int>(done * kWidth / FTotal) : kWidth;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kWidth, '.');
        std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, FTotal);
        std::fflush(stderr);
    }
    void Finish(std::size_t done) const {
        Draw(done);
        std::fputc('\n', stderr);
    }

private:
    std::size_t FTotal;
};

} // namespace

int RunBatch(const QRCodeGenerator::TQCodeGenerator& settings, const TBatchJob& job) {
    const std::vector<std::string> lines = ReadLines(job.ListFile);
    const std::filesystem::path folder = Utf8ToPath(job.Folder);
    // One clear failure up front rather than the same one for every line.
    Varno::Common::Streams::ForceFolders(folder);

    std::atomic<std::size_t> next{0}, done{0};
    std::mutex lock;
    std::condition_variable finished;
    std::vector<TFailure> failures;

    auto work = [&] {
        QRCodeGenerator::TQCodeGenerator generator = settings; // its own object
        for (std::size_t index; (index = next.fetch_add(1)) < lines.size();) {
            try {
                std::u16string text;
                const std::size_t offset = Utf8ToUtf16Strict(lines[index], text);
                if (offset != kValidUtf8)
                    throw std::runtime_error("the text is not valid UTF-8 (byte offset " + std::to_string(offset) + ")");
                generator.SetData(std::move(text));
                QRCodeGenerator::TFileDestination destination(folder /
                                                              (std::to_string(index + 1) + Extension(job.Type)));
                WritePicture(generator, job.Type, destination);
            } catch (const std::exception& error) {
                std::lock_guard<std::mutex> guard(lock);
                failures.push_back({index + 1, error.what()});
            }
            if (done.fetch_add(1) + 1 == lines.size()) {
                std::lock_guard<std::mutex> guard(lock);
                finished.notify_all();
            }
        }
    };

    const unsigned workers = std::max(1u, std::min<unsigned>(job.Workers, static_cast<unsigned>(std::max<std::size_t>(lines.size(), 1))));
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads.emplace_back(work);

    if (job.ShowProgress) {
        const TProgressBar bar(lines.size());
        std::unique_lock<std::mutex> guard(lock);
        while (done.load() < lines.size()) {
            guard.unlock();
            bar.Draw(done.load());
            guard.lock();
            finished.wait_for(guard, std::chrono::milliseconds(100), [&] { return done.load() >= lines.size(); });
        }
        guard.unlock();
        bar.Finish(done.load());
    }
    for (std::thread& thread : threads) thread.join();

    std::sort(failures.begin(), failures.end(), [](const TFailure& a, const TFailure& b) { return a.Line < b.Line; });
    for (const TFailure& failure : failures)
        std::fprintf(stderr, "tessera: line %zu: %s\n", failure.Line, failure.Message.c_str());
    return failures.empty() ? 0 : 1;
}

} // namespace Tessera::Tool
