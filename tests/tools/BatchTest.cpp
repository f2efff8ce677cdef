// Batch mode in-process: workers that the system cannot start, and a reader
// that waits for the workers rather than holding an endless input.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <system_error>

#include "Batch.h"
#include "GridText.h"
#include "ScratchFolder.h"
#include "FileText.h"

namespace fs = std::filesystem;
using namespace Tessera::Tool;

namespace {

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class ToolBatch : public ::testing::Test {
protected:
    std::size_t Pictures() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(Folder / "out"), fs::directory_iterator()));
    }

    const TesseraTest::TScratchFolder Scratch{"tessera-batch"};
    const fs::path Folder = Scratch.Path();
};

} // namespace

// The system refuses a thread after Starts of them: the batch goes on with the
// workers it has, and fails (after joining none) only when it has none.
TEST_F(ToolBatch, RunsOnTheWorkersThatStartedAndFailsWithoutAny) {
    const std::string refusal =
        std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)).what();
    struct TCase {
        unsigned Workers;
        unsigned Starts;   // threads the system gives
        unsigned Attempts; // threads asked for
        int Status;
        std::string Message;
        std::size_t Pictures;
    } const cases[] = {
        {4, 0, 1, 1, "tessera: cannot start a batch worker: " + refusal + "\n", 0},
        {4, 1, 2, 0, "tessera: a batch worker could not start (" + refusal + "); the batch ran on 1\n", 6},
        {4, 3, 4, 0, "tessera: a batch worker could not start (" + refusal + "); the batch ran on 3\n", 6},
        {4, 4, 4, 0, "", 6},
        {8, 8, 6, 0, "", 6}, // never more workers than lines
    };
    {
        std::ofstream list(Folder / "list.txt", std::ios::binary);
        for (int line = 1; line <= 6; ++line) list << "text " << line << "\n";
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Workers << " workers, " << c.Starts << " start");
        fs::remove_all(Folder / "out");
        unsigned attempts = 0;
        TBatchJob job;
        job.ListFile = (Folder / "list.txt").string();
        job.Folder = (Folder / "out").string();
        job.Type = TOutputType::Text;
        job.Workers = c.Workers;
        job.StartWorker = [&](std::function<void()> work) {
            if (++attempts > c.Starts)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(work));
        };
        ::testing::internal::CaptureStderr();
        const int status = RunBatch(QRCodeGenerator::TQCodeGenerator(), job);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.Message);
        EXPECT_EQ(status, c.Status);
        EXPECT_EQ(attempts, c.Attempts);
        ASSERT_EQ(Pictures(), c.Pictures);
        for (std::size_t line = 1; line <= c.Pictures; ++line) {
            QRCodeGenerator::TQCodeGenerator generator;
            generator.SetData(u"text " + std::u16string(1, static_cast<char16_t>(u'0' + line)));
            EXPECT_EQ(TesseraTest::ReadFile(Folder / "out" / (std::to_string(line) + ".txt")),
                      GridAsText(generator.GetMatrix()));
        }
    }
}

// The workers are held back while a pipe offers far more than the reader may
// hold: the reader stops taking lines once its queue is full (by lines, or by
// bytes for long lines), so the writer stalls; released, every line is done.
TEST_F(ToolBatch, ReaderHoldsABoundedNumberOfLinesAhead) {
    struct TCase {
        std::size_t LineBytes;
        std::size_t Lines;
        std::size_t MostAhead; // what the reader, its stream and the pipe may hold
    } const cases[] = {
        {1024, 8192, std::size_t{2} << 20},                // 1,024 lines queued
        {std::size_t{1} << 20, 64, std::size_t{36} << 20}, // 32 MiB queued
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.LineBytes);
        const fs::path list = Folder / "list.fifo";
        fs::remove(list);
        fs::remove_all(Folder / "out");
        ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
        std::latch release(1);
        TBatchJob job;
        job.ListFile = list.string();
        job.Folder = (Folder / "out").string();
        job.Workers = 2;
        job.StartWorker = [&](std::function<void()> work) {
            return std::thread([&release, work = std::move(work)] {
                release.wait();
                work();
            });
        };
        // Lines that are not UTF-8 fail at once and write nothing.
        const std::string line = std::string(c.LineBytes - 1, '\xFF') + "\n";
        ::testing::internal::CaptureStderr();
        int status = -1;
        std::thread batch([&] { status = RunBatch(QRCodeGenerator::TQCodeGenerator(), job); });

        const int pipe = ::open(list.c_str(), O_WRONLY); // meets the batch's open
        ASSERT_GE(pipe, 0);
        ::fcntl(pipe, F_SETFL, O_NONBLOCK);
        const std::size_t total = line.size() * c.Lines;
        std::size_t written = 0, stalledAt = 0;
        while (written < total && stalledAt == 0) {
            const std::size_t at = written % line.size();
            const ssize_t n = ::write(pipe, line.data() + at, line.size() - at);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            } else if (errno == EAGAIN) {
                pollfd writable{pipe, POLLOUT, 0};
                if (::poll(&writable, 1, 500) == 0) stalledAt = written; // half a second without room
            } else {
                break;
            }
        }
        EXPECT_GT(stalledAt, 0u);
        EXPECT_LT(stalledAt, c.MostAhead);

        release.count_down();
        ::fcntl(pipe, F_SETFL, 0);
        while (written < total) {
            const std::size_t at = written % line.size();
            const ssize_t n = ::write(pipe, line.data() + at, line.size() - at);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(pipe);
        batch.join();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(written, total);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(Count(errors, ": the text is not valid UTF-8 (byte offset 0)\n"), c.Lines);
        EXPECT_NE(errors.find("tessera: line " + std::to_string(c.Lines) + ": "), std::string::npos);
        EXPECT_EQ(Pictures(), 0u);
    }
}
