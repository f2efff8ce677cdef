/*
 * Exercises the debug channel through its public functions: where messages go with no host, with a
 * published host and with a viewer, and what is left before start and after stop. Each test starts
 * the channel itself, sends messages and compares the local store, the host's recorded calls or
 * the viewer's reassembled bytes with records built by Expected. Messages have to be sent from the
 * test's own thread, because Expected uses the current thread identifier. The channel's own
 * start-up line is stored as well and is part of the expected counts.
 */
#include "ChannelTestSupport.h"

#include "diagnostics/channel/ChannelObservation.h"
#include "diagnostics/channel/DebugMessageRecord.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>

using namespace ChannelTest;

namespace {

// Starting the channel sends one of these two lines, depending on whether the host's entry points
// were obtained.
const TSentMessage ObtainedLine{7, u"Instance info log", u"Instance shared procs are obtained"};
const TSentMessage NotObtainedLine{7, u"Instance info log", u"Instance shared procs are not obtained"};

// The record this thread's message would have.
TDebugMessage Expected(const TSentMessage& sent, uint64_t module) {
    return {sent.Kind, CurrentProcessIdentifier(), CurrentThreadIdentifier(), sent.Title, sent.Text, module};
}

// The result is empty both for a missing store and for a store without entries; HasLocalStore
// tells the two apart.
std::vector<TDebugMessage> LocalStoreMessages() {
    std::vector<TDebugMessage> messages;
    VisitLocalMessageStore([&](const TDebugMessageStore* store) {
        if (store == nullptr) return;
        for (size_t i = 0; i < store->Count(); ++i) {
            const auto message = ReadDebugMessageRecord(store->Record(i));
            EXPECT_TRUE(message) << "entry " << i;
            if (message) messages.push_back(*message);
        }
    });
    return messages;
}

bool HasLocalStore() {
    bool present = false;
    VisitLocalMessageStore([&](const TDebugMessageStore* store) { present = store != nullptr; });
    return present;
}

std::vector<uint8_t> RecordBytes(const TDebugMessage& message) {
    // The sizes are in UTF-16 units, while the record takes 32 bytes plus two per unit: "Title"
    // and "text" give 32 + 10 + 8 = 50.
    std::vector<uint8_t> bytes(DebugMessageRecordSize(message.Title.size(), message.Text.size()));
    WriteDebugMessageRecord(message, bytes.data());
    return bytes;
}

class DebugChannelTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Tests that have stopped the channel already come through here too, so a second stop has
        // to be harmless. Sink is a member and still listens at this point.
        StopDebugChannel();
        SetViewerFoundHandler(nullptr);
        HostCalls() = {};
    }
    TSinkCapture Sink;
};

// The handler is a plain function without context, hence a global counter that a test must reset
// before use.
std::atomic<int> ViewerFoundCalls{0};
void CountViewerFound() { ++ViewerFoundCalls; }

} // namespace

TEST_F(DebugChannelTest, OutsideItsLifeOnlyTheSinkHearsMessages) {
    ASSERT_FALSE(DebugChannelStarted());
    SendDebugMessage(2, u"before", u"start");
    EXPECT_EQ(GetInstanceLog(), u"");
    EXPECT_FALSE(FindDebugViewer());
    EXPECT_FALSE(HasLocalStore());

    StartDebugChannel(false, 0);
    EXPECT_TRUE(DebugChannelStarted());
    StopDebugChannel();
    EXPECT_FALSE(DebugChannelStarted());
    SendDebugMessage(2, u"after stop");
    // Outside the channel's life the line still reaches the sink as kind 7, but no log keeps it.
    WriteInstanceLog(u"late");
    EXPECT_FALSE(HasLocalStore());
    EXPECT_EQ(GetInstanceLog(), u"");
    EXPECT_EQ(
        Sink.Messages(),
        (std::vector<TSentMessage>{
            {2, u"before", u"start"}, NotObtainedLine, {2, u"", u"after stop"}, {7, u"Instance info log", u"late"}}));
}

TEST_F(DebugChannelTest, FirstMessageIsTheInstanceLogLineAndLaterLinesNameTheModule) {
    StartDebugChannel(true, 0x7FF6A0000000);
    EXPECT_FALSE(HostEntryPointsObtained());
    EXPECT_EQ(Sink.Messages(), std::vector<TSentMessage>{NotObtainedLine});
    // Started as a library, the channel puts the module handle into its records; a main executable
    // gets 0 there.
    EXPECT_EQ(LocalStoreMessages(), std::vector<TDebugMessage>{Expected(NotObtainedLine, 0x7FF6A0000000)});
    EXPECT_EQ(GetInstanceLog(), u"Instance shared procs are not obtained\r\n");

    // The name is cut after the last separator, and both slash and backslash count whatever the
    // platform. A bare file name stays as it is.
    const struct {
        const char16_t* FileName;
        const char16_t* Line;
    } cases[] = {
        {u"/usr/lib/libtessera.so", u"libtessera.so: note\r\n"},
        {u"C:\\Program Files\\Tessera\\Tessera.dll", u"Tessera.dll: note\r\n"},
        {u"Tessera.dll", u"Tessera.dll: note\r\n"},
    };
    // GetInstanceLog returns the whole log each time, so the expected text grows by one line per
    // case.
    std::u16string log = GetInstanceLog();
    for (const auto& c : cases) {
        SetDebugModuleFileName(c.FileName);
        WriteInstanceLog(u"note");
        log += c.Line;
        EXPECT_EQ(GetInstanceLog(), log);
    }
    // The message carries the text; only the log line names the module.
    EXPECT_EQ(Sink.Messages().back(), (TSentMessage{7, u"Instance info log", u"note"}));
}

TEST_F(DebugChannelTest, LocalStoreCountsRepeatsAndNeverKeepsKind10) {
    StartDebugChannel(false, 0x1234); // a main executable: no module handle in records
    const TSentMessage a{2, u"A", u"first"};
    const TSentMessage b{2, u"B", u"second"};
    SendDebugMessage(a.Kind, a.Title, a.Text);
    SendDebugMessage(a.Kind, a.Title, a.Text);
    VisitLocalMessageStore([](const TDebugMessageStore* store) {
        // A failed ASSERT leaves only this lambda, not the test.
        ASSERT_NE(store, nullptr);
        // The start-up line is entry 0; the two equal messages share entry 1 with a repeat count
        // of 2.
        ASSERT_EQ(store->Count(), 2u);
        EXPECT_EQ(store->RepeatCount(1), 2u);
    });
    SendDebugMessage(b.Kind, b.Title, b.Text);
    // Only a repeat of the latest entry is counted. With B in between, A becomes a new entry,
    // which gives four in all.
    SendDebugMessage(a.Kind, a.Title, a.Text);
    SendDebugMessage(10, u"LoadLibrary", u"Loading library \"libwebp.dll\"");
    EXPECT_EQ(LocalStoreMessages(), (std::vector<TDebugMessage>{Expected(NotObtainedLine, 0), Expected(a, 0),
                                                                Expected(b, 0), Expected(a, 0)}));
    EXPECT_EQ(Sink.Messages().back().Kind, 10);
}

TEST_F(DebugChannelTest, PublishedHostGetsRecordsAndInstanceLogLines) {
    // Published before the start, because that is when the channel looks for a host.
    TPublishedHost host(TestHostEntryPoints());
    StartDebugChannel(true, 0xABC0000);
    ASSERT_TRUE(HostEntryPointsObtained());
    EXPECT_FALSE(HasLocalStore());
    ASSERT_EQ(HostCalls().Records.size(), 1u);
    EXPECT_EQ(HostCalls().Records[0], RecordBytes(Expected(ObtainedLine, 0xABC0000)));
    EXPECT_EQ(HostCalls().Lines, std::vector<std::u16string>{u"Instance shared procs are obtained"});

    SetDebugModuleFileName(u"/opt/tessera/libtessera.so");
    WriteInstanceLog(u"hello");
    const TSentMessage error{2, u"EOSError", u"failed"};
    SendDebugMessage(error.Kind, error.Title, error.Text);
    SendDebugMessage(10, u"LoadLibrary", u"not stored");
    EXPECT_EQ(HostCalls().Lines,
              (std::vector<std::u16string>{u"Instance shared procs are obtained", u"libtessera.so: hello"}));
    // The same text that HostReadInstanceLog joins from the two recorded lines.
    EXPECT_EQ(GetInstanceLog(), u"Instance shared procs are obtained\r\nlibtessera.so: hello\r\n");
    // The start-up line, "hello" and the error; the kind 10 message leaves no record.
    ASSERT_EQ(HostCalls().Records.size(), 3u);
    EXPECT_EQ(HostCalls().Records[2], RecordBytes(Expected(error, 0xABC0000)));
    // The host is called under the message lock, which a fault report must see.
    EXPECT_EQ(HostCalls().StoredInsideChannel, std::vector<bool>(3, true));
    EXPECT_FALSE(InsideDebugChannel());
}

TEST_F(DebugChannelTest, HostEntryPointsCountOnlyWhenAllFourArePublishedToALibrary) {
    // Passes 0 to 3 clear one entry point each while starting as a library. Pass 4 leaves all four
    // in place and starts as a main executable.
    for (int missing = 0; missing <= 4; ++missing) {
        THostEntryPoints points = TestHostEntryPoints();
        void** slots[] = {&points.StoreMessage, &points.AppendInstanceLog, &points.ReadInstanceLog,
                          &points.ReadMessageLog};
        if (missing < 4) *slots[missing] = nullptr;
        // Destroyed at the end of each pass, which frees the name for the next one.
        TPublishedHost host(points);
        // With all four present, a main executable still does not look.
        StartDebugChannel(missing < 4, 0);
        EXPECT_FALSE(HostEntryPointsObtained()) << "missing " << missing;
        EXPECT_EQ(LocalStoreMessages(), std::vector<TDebugMessage>{Expected(NotObtainedLine, 0)});
        EXPECT_EQ(GetInstanceLog(), u"Instance shared procs are not obtained\r\n");
        StopDebugChannel();
    }
    // No host function may have been called, not even those that were present in an incomplete
    // set.
    EXPECT_TRUE(HostCalls().Records.empty());
    EXPECT_TRUE(HostCalls().Lines.empty());
}

#ifndef _WIN32
// The host's mapping lives where every account may write: one that others
// may change, or whose entry points lead outside every loaded module, is
// not trusted, and the library keeps its own store.
TEST_F(DebugChannelTest, AHostMappingOthersMayChangeOrThatPointsNowhereIsNotTrusted) {
    const std::string name = "/Local\\InstanceSharedProcs_" + std::to_string(getpid());
    struct TCase {
        const char* Name;
        mode_t Mode;
        bool Nowhere;
    } cases[] = {{"writable by the group", 0620, false},
                 {"writable by others", 0602, false},
                 {"an entry point outside every module", 0600, true}};
    for (const TCase& c : cases) {
        THostEntryPoints points = TestHostEntryPoints();
        // Not null, so the check for missing entry points would let it pass.
        if (c.Nowhere) points.ReadInstanceLog = reinterpret_cast<void*>(uintptr_t{0x10});
        {
            TPublishedHost host(points);
            // The mode is set afterwards because the umask limits what shm_open can grant. On
            // Linux, shared memory objects appear as files under /dev/shm.
            ASSERT_EQ(chmod(("/dev/shm" + name).c_str(), c.Mode), 0) << c.Name;
            StartDebugChannel(true, 0);
        }
        EXPECT_FALSE(HostEntryPointsObtained()) << c.Name;
        EXPECT_EQ(GetInstanceLog(), u"Instance shared procs are not obtained\r\n") << c.Name;
        StopDebugChannel();
    }
    EXPECT_TRUE(HostCalls().Records.empty());
}
#endif

TEST_F(DebugChannelTest, SharedBufferCarriesRecordsInChunksOf64KiB) {
    StartDebugChannel(true, 0x10000);
    EXPECT_FALSE(FindDebugViewer());
    TTestViewer viewer(TTestViewer::TMode::Accepting);
    // Reset before the handler is installed, so the lookup below is the first call counted.
    ViewerFoundCalls = 0;
    SetViewerFoundHandler(&CountViewerFound);
    EXPECT_TRUE(FindDebugViewer());
    EXPECT_EQ(ViewerFoundCalls.load(), 1);

    const TSentMessage small{2, u"Title", u"text"};
    // 34984 units are 69968 bytes, and the 32 fixed bytes make 70000. The size field takes 4 bytes
    // of the first chunk, which leaves 65532 for data and 4468 for the second chunk.
    const TSentMessage large{2, u"", std::u16string(34984, u'\u20AC')}; // a 70,000-byte record
    const TSentMessage notStored{10, u"SearchForFile", u"delivered only"};
    const struct {
        const TSentMessage& Sent;
        std::vector<size_t> Chunks;
    } cases[] = {
        {small, {small.Title.size() * 2 + small.Text.size() * 2 + 32}},
        {large, {65532, 4468}},
        {notStored, {32 + 26 + 28}},
    };
    for (const auto& c : cases) {
        SendDebugMessage(c.Sent.Kind, c.Sent.Title, c.Sent.Text);
        TTestViewer::TRecord received;
        ASSERT_TRUE(viewer.Next(received)) << "kind " << c.Sent.Kind;
        EXPECT_EQ(received.Chunks, c.Chunks);
        EXPECT_EQ(ReadDebugMessageRecord(received.Bytes), Expected(c.Sent, 0x10000));
    }
    // One call from FindDebugViewer and one for each of the three sends; the second chunk of the
    // large record adds none.
    EXPECT_EQ(ViewerFoundCalls.load(), 4);
    // The start-up line, small and large.
    EXPECT_EQ(LocalStoreMessages().size(), 3u) << "kind 10 reaches the viewer only";
}

TEST_F(DebugChannelTest, ViewerThatIsGoneIsDetectedAndLaterSendsReturnPromptly) {
    using Clock = std::chrono::steady_clock;
    StartDebugChannel(true, 0x10000);
    TTestViewer viewer(TTestViewer::TMode::Vanishing);
    viewer.Join(); // it ends holding the Exclusive mutex with Alive set
    // The events still exist although the thread has ended, because the viewer object holds them
    // until the test is over.
    auto alive = Shared::TNamedEvent::Open("Global\\DebugInfoViewerEvent.Alive");
    ASSERT_NE(alive, nullptr);
    ASSERT_TRUE(alive->IsSignalled());

    const auto start = Clock::now();
    SendDebugMessage(2, u"nobody reads this");
    const auto firstSend = Clock::now() - start;
    // No one sets Read, so the first send has to sit out its timeout. The lower bound shows that
    // it waited, the upper one that it gave up.
    EXPECT_GE(firstSend, std::chrono::milliseconds(450)) << "waited for the Read event";
    EXPECT_LT(firstSend, std::chrono::milliseconds(1500));
    EXPECT_FALSE(alive->IsSignalled()) << "the writer resets Alive";

    const auto again = Clock::now();
    SendDebugMessage(2, u"later");
    EXPECT_FALSE(FindDebugViewer());
    // With Alive reset, neither the send nor the lookup waits again; the limit covers both
    // together.
    EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(200));
    EXPECT_EQ(LocalStoreMessages().size(), 3u) << "stored all the same";
}
