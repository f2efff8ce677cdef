#include "Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "BatchReport.h"
#include "LeftOutNote.h"
#include "encoder/Fnc1.h"
#include "OutputWriter.h"
#include "TextInput.h"
#include "VerifiedPicture.h"
#include "foundation/streams/Folders.h"
#include "foundation/streams/PathText.h"

namespace Tessera::Tool {

namespace {

using Varno::Common::Streams::Utf8ToPath;

// How far the reader may run ahead of the workers.
constexpr std::size_t kQueuedLines = 1024;
constexpr std::size_t kQueuedBytes = std::size_t{32} << 20;

struct TLine {
    std::size_t Number = 0;
    std::string Text;
};

// Lines from the reader to the workers. Push waits while the queue is full,
// until it is half empty (so that the reader wakes once per many lines, not
// once per line); a line of any length gets in once the queue is empty.
class TLineQueue {
public:
    void Push(TLine line) {
        std::unique_lock<std::mutex> guard(FLock);
        if (!FLines.empty() && (FLines.size() >= kQueuedLines || FBytes + line.Text.size() > kQueuedBytes)) {
            FReaderWaits = true;
            FNotFull.wait(guard, [&] { return HalfEmpty(); });
            FReaderWaits = false;
        }
        FBytes += line.Text.size();
        FLines.push_back(std::move(line));
        FNotEmpty.notify_one();
    }
    // False once the queue is closed and empty.
    bool Pop(TLine& line) {
        std::unique_lock<std::mutex> guard(FLock);
        FNotEmpty.wait(guard, [&] { return !FLines.empty() || FClosed; });
        if (FLines.empty()) return false;
        line = std::move(FLines.front());
        FLines.pop_front();
        FBytes -= line.Text.size();
        if (FReaderWaits && HalfEmpty()) FNotFull.notify_one();
        return true;
    }
    void Close() {
        std::lock_guard<std::mutex> guard(FLock);
        FClosed = true;
        FNotEmpty.notify_all();
    }

private:
    bool HalfEmpty() const { return FLines.size() <= kQueuedLines / 2 && FBytes <= kQueuedBytes / 2; }

    std::mutex FLock;
    std::condition_variable FNotEmpty, FNotFull;
    std::deque<TLine> FLines;
    std::size_t FBytes = 0;
    bool FReaderWaits = false;
    bool FClosed = false;
};

const char* Extension(TOutputType type) {
    switch (type) {
    case TOutputType::Png: return ".png";
    case TOutputType::Bmp: return ".bmp";
    case TOutputType::Svg: return ".svg";
    case TOutputType::Eps: return ".eps";
    default: return ".txt";
    }
}

// The number of lines of a regular file, read ahead for the progress bar; none
// for standard input and for pipes and devices, which can be read only once.
std::optional<std::size_t> CountLines(const std::string& listFile) {
    std::error_code error;
    const std::filesystem::path path = Utf8ToPath(listFile);
    if (listFile == "-" || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> buffer(std::size_t{1} << 16);
    std::size_t lines = 0;
    char last = '\n';
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<std::size_t>(file.gcount());
        if (count == 0) break;
        lines += static_cast<std::size_t>(std::count(buffer.data(), buffer.data() + count, '\n'));
        last = buffer[count - 1];
    }
    if (file.bad()) return std::nullopt;
    return lines + (last != '\n' ? 1 : 0);
}

// A bar on standard error, redrawn by a thread of its own while the batch
// runs. Without a known total it counts against the lines read so far ("+":
// more may come).
class TProgressBar {
public:
    TProgressBar(const std::atomic<std::size_t>& done, const std::atomic<std::size_t>& read,
                 std::optional<std::size_t> total)
        : FDone(done), FRead(read), FTotal(total) {}
    ~TProgressBar() { Stop(); }
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    // Without a thread there is simply no bar.
    void Start() {
        try {
            FThread = std::thread([this] {
                std::unique_lock<std::mutex> guard(FLock);
                while (!FStopping) {
                    Draw(false);
                    FWake.wait_for(guard, std::chrono::milliseconds(100), [&] { return FStopping; });
                }
            });
        } catch (const std::exception&) {} // std::system_error, or std::bad_alloc for its state
    }
    // The last picture, once the input has ended and every line is done.
    void Finish() {
        if (!FThread.joinable()) return;
        Stop();
        Draw(true);
        std::fputc('\n', stderr);
    }

private:
    void Stop() {
        if (!FThread.joinable()) return;
        {
            std::lock_guard<std::mutex> guard(FLock);
            FStopping = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    void Draw(bool ended) const {
        constexpr std::size_t kWidth = 40;
        const std::size_t done = FDone.load(), read = FRead.load();
        const std::size_t total = ended ? read : std::max(read, FTotal.value_or(0));
        const std::size_t filled = total ? std::min(done, total) * kWidth / total : kWidth;
        std::string bar(filled, '#');
        bar.resize(kWidth, '.');
        std::fprintf(stderr, "\r[%s] %zu/%zu%s", bar.c_str(), done, total, ended || FTotal ? "" : "+");
        std::fflush(stderr);
    }

    const std::atomic<std::size_t>& FDone;
    const std::atomic<std::size_t>& FRead;
    const std::optional<std::size_t> FTotal;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStopping = false;
    std::thread FThread;
};

// The text of an exception for a message that must not allocate.
void KeepMessage(char (&kept)[256], const std::exception& error) {
    const bool noMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    std::snprintf(kept, sizeof kept, "%s", noMemory ? TBatchReport::kNoMemory : error.what());
}

} // namespace

int RunBatch(const QRCodeGenerator::TQCodeGenerator& settings, const TBatchJob& job) {
    TTextSource source(job.ListFile, "batch file");
    const std::filesystem::path folder = Utf8ToPath(job.Folder);
    // One clear failure up front rather than the same one for every line.
    Varno::Common::Streams::ForceFolders(folder);

    TLineQueue queue;
    std::atomic<std::size_t> read{0}, done{0};
    TBatchReport report(job.ShowProgress);
    TVerifyCost verifyCost;
    const std::string tooLong =
        std::string("the line is longer than ") + kMaxTextDescription + ", the most a text may be";
    const auto finish = [&](std::size_t line, const char* failure, const char* note = nullptr) {
        report.Finish(line, failure, note);
        done.fetch_add(1);
    };

    // Whatever fails, fails one line: short of memory, a line fails and the
    // worker goes on with the next.
    const auto work = [&] {
        std::optional<QRCodeGenerator::TQCodeGenerator> generator; // its own object
        for (TLine line; queue.Pop(line);) {
            const auto started = std::chrono::steady_clock::now();
            try {
                if (!generator) generator.emplace(settings);
                std::u16string text = TextAsUtf16(line.Text);
                const std::optional<std::string> leftOut =
                    settings.GetEncoding() != 0
                        ? LeftOutNote(text, Varno::Common::QRCode::Fnc1DataEncoding(settings.GetEncoding(),
                                                                                    settings.GetOptions().Fnc1))
                        : std::nullopt;
                generator->SetData(std::move(text));
                QRCodeGenerator::TFileDestination destination(folder /
                                                              (std::to_string(line.Number) + Extension(job.Type)));
                if (job.Verify) {
                    TVerifiedDestination verified(destination, TextAsRead(*generator), verifyCost);
                    WritePicture(*generator, job.Type, verified, job.Scale);
                } else {
                    WritePicture(*generator, job.Type, destination, job.Scale);
                }
                finish(line.Number, nullptr, leftOut ? leftOut->c_str() : nullptr);
            } catch (const std::bad_alloc&) {
                finish(line.Number, TBatchReport::kNoMemory);
            } catch (const std::exception& error) {
                finish(line.Number, error.what());
            }
            if (job.Verify)
                verifyCost.AddLine(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
                        .count());
        }
    };
    const TWorkerStarter start =
        job.StartWorker ? job.StartWorker : [](std::function<void()> run) { return std::thread(std::move(run)); };

    TProgressBar progress(done, read, job.ShowProgress ? CountLines(job.ListFile) : std::nullopt);
    if (job.ShowProgress) progress.Start();

    std::vector<std::thread> workers;
    workers.reserve(std::max(job.Workers, 1u)); // a started thread always has its place
    // Kept without allocating: they may tell of memory that ran out.
    char startFailure[256] = "", readFailure[256] = "";
    try {
        for (std::string text;;) {
            const TTextSource::TLine kind = source.ReadLine(text);
            if (kind == TTextSource::TLine::End) break;
            const std::size_t number = read.load() + 1;
            if (kind == TTextSource::TLine::TooLong) {
                read.store(number);
                finish(number, tooLong.c_str());
                continue;
            }
            // One more worker for each line read, until there are enough.
            if (workers.size() < std::max(job.Workers, 1u) && !startFailure[0]) {
                try {
                    workers.push_back(start(work));
                } catch (const std::exception& error) { // std::system_error, or std::bad_alloc for its state
                    KeepMessage(startFailure, error);
                    if (workers.empty()) break; // nobody to make this line
                }
            }
            queue.Push({number, std::move(text)});
            read.store(number);
        }
    } catch (const std::exception& error) {
        KeepMessage(readFailure, error);
    }
    queue.Close();
    for (std::thread& worker : workers) worker.join();
    progress.Finish();

    if (startFailure[0]) {
        if (workers.empty()) {
            std::fprintf(stderr, "tessera: cannot start a batch worker: %s\n", startFailure);
            return 1;
        }
        std::fprintf(stderr, "tessera: a batch worker could not start (%s); the batch ran on %zu\n", startFailure,
                     workers.size());
    }
    if (readFailure[0]) std::fprintf(stderr, "tessera: %s after line %zu\n", readFailure, read.load());
    report.PrintSummary(read.load());
    if (job.Verify) verifyCost.PrintSummary();
    return readFailure[0] || report.Failed() > 0 ? 1 : 0;
}

} // namespace Tessera::Tool
