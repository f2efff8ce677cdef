// tessera-debugview: a debug viewer for the messages Tessera sends, on the
// shared buffer and, on Windows, the viewer window too.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "BufferServer.h"
#include "Console.h"
#include "MessageBlock.h"
#include "ViewerOptions.h"
#include "ViewerPlatform.h"
#include "diagnostics/channel/DebugMessageRecord.h"
#include "generator/Destination.h"
#include "foundation/streams/PathText.h"
#include "shared/ToolMain.h"

namespace {

using namespace Tessera::Tool::DebugView;
using Clock = std::chrono::steady_clock;
using Tessera::Tool::kExitFailure;

// Atomic because it is set from a signal handler or another thread while the serving loops read
// it. It is never cleared: an interrupt is final.
std::atomic<bool> gInterrupted{false};

// Does nothing but set the flag, as a signal handler must; the loops see it the next time they ask
// KeepGoing.
void Interrupt() { gInterrupted.store(true); }

// When the run ends and what it counts as a failure, from the options.
class TRun {
public:
    // Keeps a reference, so options must outlive the run. The clock starts here, before the server
    // opens, so set-up time counts towards --timeout.
    explicit TRun(const TViewerOptions& options) : FOptions(options), FStart(Clock::now()) {}

    // Prints one record arriving by either path.
    void TakeRecord(std::span<const uint8_t> record) {
        // Taken before decoding and before the lock, so a record that waits for another one's
        // output still prints its own arrival time.
        const auto arrived = std::chrono::system_clock::now();
        const auto message = Varno::Common::DebugTools::ReadDebugMessageRecord(record);
        if (!message) {
            // Note takes FOutputLock itself, and the mutex is not recursive: this call has to stay
            // ahead of the lock below.
            Note("dropped " + std::to_string(record.size()) + " bytes that are no debug message record");
            return;
        }
        // The buffer thread and the window thread may both get here. One lock over check, output
        // and count keeps blocks whole and the count exact: with --count 3 and two received, two
        // records arriving together print one block, and the other finds 3 >= 3 and returns.
        const std::lock_guard lock(FOutputLock);
        if (FOptions.Count && FReceived >= *FOptions.Count) return;
        const std::string block = FormatMessageBlock(*message, LocalTimeText(arrived));
        std::fwrite(block.data(), 1, block.size(), stdout);
        std::fflush(stdout);
        ++FReceived;
    }

    void Note(const std::string& note) {
        const std::lock_guard lock(FOutputLock);
        std::fprintf(stderr, "tessera-debugview: %s\n", note.c_str());
        std::fflush(stderr);
    }

    // Asked by both loops, possibly at once. A reached count ends the run before the time-out is
    // looked at; the default listening time applies only when none of the three options is given.
    bool KeepGoing() {
        if (gInterrupted.load()) return false;
        const uint32_t received = Received();
        if (FOptions.Count && received >= *FOptions.Count) return false;
        const auto elapsed = Clock::now() - FStart;
        // With --timeout 5 alone the run lasts the full 5 seconds even if messages came. With
        // --follow added, one message before then lets it run on until interrupted.
        if (FOptions.TimeoutSeconds && elapsed >= std::chrono::seconds(*FOptions.TimeoutSeconds)) {
            // Past the time-out only a follower that has had its first message goes on.
            if (!(FOptions.Follow && !FOptions.Count && received > 0)) return false;
        }
        if (!FOptions.Follow && !FOptions.Count && !FOptions.TimeoutSeconds &&
            elapsed >= std::chrono::seconds(kDefaultListenSeconds))
            return false;
        return true;
    }

    // Without --timeout, hearing nothing is no failure, and an interrupt counts as a normal end.
    // With --count 3 --timeout 5 and two messages the status is kExitFailure; without --count one
    // message is enough for 0.
    int ExitStatus() {
        const uint32_t received = Received();
        if (!FOptions.TimeoutSeconds || gInterrupted.load()) return 0;
        if (FOptions.Count) return received >= *FOptions.Count ? 0 : kExitFailure;
        return received > 0 ? 0 : kExitFailure;
    }

private:
    // Locks for itself, so it must not be called with FOutputLock held.
    uint32_t Received() {
        const std::lock_guard lock(FOutputLock);
        return FReceived;
    }

    const TViewerOptions& FOptions;
    const Clock::time_point FStart;
    std::mutex FOutputLock;
    uint32_t FReceived = 0;
};

// Saved as every picture is, so that whoever waits for it never reads half of it.
bool WriteReadyFile(const std::string& name) {
    try {
        QRCodeGenerator::TFileDestination destination(Varno::Common::Streams::Utf8ToPath(name));
        const std::string text = std::to_string(Platform::CurrentProcessId()) + "\n";
        destination.Open().WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        destination.Commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int RunViewer(const TViewerOptions& options) {
    TRun run(options);
    // The handlers refer to run, which is declared first and so outlives the server.
    TBufferServer server([&run](std::span<const uint8_t> record) { run.TakeRecord(record); },
                         [&run](const std::string& note) { run.Note(note); });
    std::string error;
    if (!server.Open(error)) {
        std::fprintf(stderr, "tessera-debugview: %s\n", error.c_str());
        return kExitFailure;
    }
#ifdef _WIN32
    const bool window = options.Window;
#else
    const bool window = false;
#endif
    if (window &&
        !Platform::CreateViewerWindow([&run](std::span<const uint8_t> record) { run.TakeRecord(record); }, error)) {
        std::fprintf(stderr, "tessera-debugview: %s\n", error.c_str());
        return kExitFailure;
    }
    // Installed before the ready file appears: whoever reads the process id from it may send a
    // signal at once.
    Platform::InstallStopHandler(&Interrupt);
    if (options.ReadyFile && !WriteReadyFile(*options.ReadyFile)) {
        std::fprintf(stderr, "tessera-debugview: cannot write the ready file %s\n", options.ReadyFile->c_str());
        Platform::DestroyViewerWindow();
        return kExitFailure;
    }

    const std::function<bool()> keepGoing = [&run] { return run.KeepGoing(); };
    bool served = true;
    if (window) {
        // The buffer on a thread of its own; Exclusive stays with this thread, which made it.
        std::atomic<bool> windowDone{false};
        // served is written on this thread and read only after join(), so it needs no lock of its
        // own.
        std::thread bufferThread([&] { served = server.Serve([&] { return !windowDone.load() && keepGoing(); }); });
        Platform::RunViewerWindow(keepGoing);
        // A closed window ends its loop while keepGoing() may still say true; without this flag
        // join() could wait for ever under --follow.
        windowDone.store(true);
        bufferThread.join();
        Platform::DestroyViewerWindow();
    } else {
        served = server.Serve(keepGoing);
    }
    // Only after Serve has returned, since Close frees the objects Serve works on.
    server.Close();
    return served ? run.ExitStatus() : kExitFailure;
}

} // namespace

int main(int argc, char** argv) {
    Tessera::Tool::Console::UseBinaryStandardStreams();
    return Tessera::Tool::RunTool("tessera-debugview", [&] {
        const TViewerOptions options = ParseViewerCommandLine(Tessera::Tool::Console::Arguments(argc, argv));
        if (options.Help) {
            std::fputs(ViewerUsageText(), stdout);
            return Tessera::Tool::kExitSuccess;
        }
        return RunViewer(options);
    });
}
