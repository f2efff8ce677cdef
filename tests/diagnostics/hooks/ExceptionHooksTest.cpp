// The exception hooks with the real channel, stack procedures and process
// report behind them: what each hook sends, that the replaced procedures are
// still called, that a report never recurses, and what is left once the
// module has shut down.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include "HookTestSupport.h"
#include "diagnostics/startup/DebugToolsModule.h"
#include "diagnostics/channel/SharedObjects.h"
#include "diagnostics/hooks/ExceptionHooks.h"
#include "diagnostics/stack/ExceptionText.h"
#include "diagnostics/stack/StackCapture.h"
#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/core/RuntimeHooks.h"

namespace {

using namespace Varno::Common;
using namespace Varno::Common::DebugTools;
using namespace HookTests;
using ::testing::HasSubstr;
using ::testing::Not;

// Elsewhere than on Windows the module is started with handle 0.
uint64_t OwnModuleHandle() {
#ifdef _WIN32
    return reinterpret_cast<uint64_t>(GetModuleHandleW(nullptr));
#else
    return 0;
#endif
}

// The module started as a library, with a raise procedure in place before it
// (the one the hooks must keep calling).
class ExceptionHooksTest : public ::testing::Test {
protected:
    void SetUp() override { Start(true); }
    // The hook on the raise procedure outlasts StopDebugTools, so it is removed by hand
    // afterwards. Otherwise a raise in a later test would still run through it.
    void TearDown() override {
        StopDebugTools();
        Runtime::RaiseExceptionProc.store(nullptr);
        RaiseCalls().clear();
    }

    // The recording procedure must be in place before the start, because the start saves whatever
    // it finds there as the procedure to chain to. Clearing the tap last drops the messages of the
    // start itself, so tests count only their own.
    void Start(bool moduleIsLibrary) {
        Runtime::RaiseExceptionProc.store(&RecordingRaiseProc);
        RaiseCalls().clear();
        StartDebugTools(moduleIsLibrary, OwnModuleHandle(), u"diagnostics_hooks_test");
        FTap.Clear();
    }
    // Whether the module is a library is told only at the start, so changing it takes a stop and a
    // new start.
    void Restart(bool moduleIsLibrary) {
        StopDebugTools();
        Start(moduleIsLibrary);
    }

    TMessageTap FTap;
};

struct TCodeCase {
    uint32_t Code;
    const char* Text;
};

// Codes outside the named set are printed as signed 32-bit decimals: 0xC0000005 is 3221225477
// unsigned, and minus 4294967296 it becomes -1073741819. 0x7FFFFFFF stays positive.
TEST_F(ExceptionHooksTest, RaiseCodesAreNamedOrNumbered) {
    const TCodeCase cases[] = {
        {0x0EEDFADF, "Exception cOrvoReRaise raised"},
        {0x0EEDFAE0, "Exception cOrvoExcept raised"},
        {0x0EEDFAE2, "Exception cOrvoTerminate raised"},
        {0x0EEDFAE3, "Exception cOrvoUnhandled raised"},
        {0x0EEDFAE5, "Exception cOrvoExitFinally raised"},
        {0xE36C6700, "Exception cCppException raised"},
        {0x0EEDFAE1, "Exception Exception with code 250477281 raised"},
        {0xC0000005, "Exception Exception with code -1073741819 raised"},
        {0x7FFFFFFF, "Exception Exception with code 2147483647 raised"},
        // An object code without its object is reported by number, not read.
        {0x0EEDFADE, "Exception Exception with code 250477278 raised"},
    };
    for (const TCodeCase& test : cases) {
        SCOPED_TRACE(test.Text);
        FTap.Clear();
        RaiseCalls().clear();
        // The object would be the second argument. With a count of 1 there is none, so for
        // 0x0EEDFADE the hook must not look at args[1].
        const uint64_t args[1] = {42};
        RaiseExceptionHook(test.Code, 1, 1, args);

        const std::vector<TMessage> messages = FTap.Exceptions();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Title, "Raising exception from thread: " + ThreadText());
        EXPECT_EQ(messages[0].Text, test.Text);
        ASSERT_EQ(RaiseCalls().size(), 1u);
        EXPECT_EQ(RaiseCalls()[0].Code, test.Code);
        EXPECT_EQ(RaiseCalls()[0].Flags, 1u);
        EXPECT_EQ(RaiseCalls()[0].ArgCount, 1u);
        // Compares addresses: the replaced procedure gets the caller's own array, not a copy.
        // Code, flags and count must pass through unchanged as well.
        EXPECT_EQ(RaiseCalls()[0].Args, args);
    }
}

TEST_F(ExceptionHooksTest, RaisedObjectIsDescribedWithTheProcessReport) {
    // The second argument nests an exception, which the report lists below the outer one with its
    // depth, "(1)".
    const Exception object("boom", std::make_exception_ptr(EOSError("inner failure", 5)));
    // Both codes carry an object in args[1] and must give the same report.
    for (const uint32_t code : {0x0EEDFADEu, 0x0EEDFAE4u}) {
        SCOPED_TRACE(code);
        FTap.Clear();
        RaiseCalls().clear();
        const uint64_t args[2] = {0x1000, reinterpret_cast<uint64_t>(static_cast<const Exception*>(&object))};
        RaiseExceptionHook(code, 0, 2, args);

        const std::vector<TMessage> messages = FTap.Exceptions();
        ASSERT_EQ(messages.size(), 1u);
        // Reports with an object have no colon after "thread", while the ones by number do. The
        // two titles are separate texts, so a change to one does not cover the other.
        EXPECT_EQ(messages[0].Title, "Raising exception from thread " + ThreadText());
        const std::string expectedStart = "Exception: boom\r\n(1) Inner Exception EOSError: inner failure\r\n\r\n";
        EXPECT_TRUE(StartsWith(messages[0].Text, expectedStart)) << messages[0].Text.substr(0, 200);
        EXPECT_THAT(messages[0].Text, HasSubstr("\r\nCPU count: "));
        EXPECT_THAT(messages[0].Text, HasSubstr("\r\nEnvironment:\r\n"));
        ASSERT_EQ(RaiseCalls().size(), 1u);
        EXPECT_EQ(RaiseCalls()[0].Args, args);
    }
}

TEST_F(ExceptionHooksTest, ExitDllExceptionIsSilentOnlyInsideALibrary) {
    for (const bool moduleIsLibrary : {true, false}) {
        SCOPED_TRACE(moduleIsLibrary);
        // Also empties the tap and the recorded calls, so each pass counts from zero.
        Restart(moduleIsLibrary);
        const TExitDllException object;
        // The cast to the base comes first because the hook gets a bare integer and can only read
        // it back as an Exception pointer. The integer must therefore hold the address of the
        // Exception part.
        const uint64_t args[2] = {0x1000, reinterpret_cast<uint64_t>(static_cast<const Exception*>(&object))};
        RaiseExceptionHook(0x0EEDFADE, 0, 2, args);

        const std::vector<TMessage> messages = FTap.Exceptions();
        if (moduleIsLibrary) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(StartsWith(messages[0].Text, "Exception _TExitDllException: \r\n\r\n")) << messages[0].Text;
        }
        // Either way the raise goes on through the replaced procedure.
        ASSERT_EQ(RaiseCalls().size(), 1u);
        EXPECT_EQ(RaiseCalls()[0].Code, 0x0EEDFADEu);
        EXPECT_EQ(RaiseCalls()[0].Args, args);
    }
}

TEST_F(ExceptionHooksTest, RealRaiseIsReportedBeforeTheCatchSeesIt) {
    std::vector<TMessage> seenAtCatch;
    std::string caughtText;
    try {
        Raise(EOSError("Cannot open \"missing.png\"", 2));
    } catch (const EOSError& error) {
        // Taken as the first step of the handler, so whatever is in it was sent before the catch
        // was entered.
        seenAtCatch = FTap.Exceptions();
        caughtText = GetExceptionText(error);
        // The raise attached stack information to the exception, which the "Call stack" section
        // below relies on.
        EXPECT_NE(error.StackInfo(), nullptr);
    }
    ASSERT_EQ(seenAtCatch.size(), 1u);
    const TMessage& message = seenAtCatch[0];
    EXPECT_EQ(message.Title, "Raising exception from thread " + ThreadText());
    EXPECT_EQ(caughtText, "Exception EOSError: Cannot open \"missing.png\"\r\n");
    EXPECT_TRUE(StartsWith(message.Text, caughtText + "\r\nException address: ")) << message.Text.substr(0, 200);
    // The report's sections, in their order.
    size_t at = 0;
    // Each search starts at the previous match, so a label that appears only earlier counts as
    // missing. After a miss the position stays put, and the remaining labels are still checked.
    for (const char* label : {"\r\nCall stack:\r\n", "\r\nCPU count: ", "\r\nProcess started: ", "\r\nModule: \"",
                              "\r\nFormat settings:\r\n", "\r\nLoaded modules:\r\n", "\r\nInstance log info:\r\n",
                              "\r\nSystem info:\r\n", "\r\nEnvironment:\r\n"}) {
        const size_t found = message.Text.find(label, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << label;
        if (found != std::string::npos) at = found;
    }
    // The channel runs behind it: the start-up line is in the instance log.
    EXPECT_THAT(message.Text, HasSubstr("Instance shared procs are"));
    ASSERT_EQ(RaiseCalls().size(), 1u);
    EXPECT_EQ(RaiseCalls()[0].Code, cDelphiException);
    // A real raise passes two arguments, the same shape the tests above build by hand with the
    // object in second place.
    EXPECT_EQ(RaiseCalls()[0].ArgCount, 2u);
}

// Counts the nested raises, which proves that they really happened and were caught where they were
// raised. Tests set it to 0 before use.
int RaisesCaughtInsideReports = 0;

// Catches its own exception, so nothing escapes into the report or the sink that is running at
// that moment.
void RaiseAndCatch(const char* message) {
    try {
        Raise(Exception(message));
    } catch (const Exception&) {
        ++RaisesCaughtInsideReports;
    }
}

// Stands in for the stack text procedure. It raises while the outer report is being put together,
// then returns a text that can be recognised in the finished report.
std::string RaisingStackText(const TStackInfo* /*info*/) {
    RaiseAndCatch("from the stack text");
    return "rendered frame";
}

TEST_F(ExceptionHooksTest, RaiseWhileBuildingTheReportIsNotReported) {
    RaisesCaughtInsideReports = 0;
    // Stored after the start, which would otherwise have overwritten it.
    Runtime::GetStackInfoStringProc.store(&RaisingStackText);
    EXPECT_THROW(Raise(Exception("outer")), Exception);
    // Puts the regular stack text procedure back, as the last check of this test confirms.
    ReinstallExceptionHooks();

    const std::vector<TMessage> messages = FTap.Exceptions();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(StartsWith(messages[0].Text, "Exception: outer\r\n"));
    EXPECT_THAT(messages[0].Text, HasSubstr("  rendered frame"));
    // A reported inner raise would build a report of its own, call this procedure again and push
    // the count past 1.
    EXPECT_EQ(RaisesCaughtInsideReports, 1);
    // The inner raise still went through the replaced procedure.
    EXPECT_EQ(RaiseCalls().size(), 2u);
    EXPECT_EQ(Runtime::GetStackInfoStringProc.load(), &GetStackInfoString);
}

TEST_F(ExceptionHooksTest, RaiseWhileSendingIsNotReported) {
    RaisesCaughtInsideReports = 0;
    // The lambda takes tap by reference because tap gets its value, the previous sink, only when
    // this call returns. A copy would be made too early and stay empty.
    const TDebugMessageSink tap =
        SetDebugMessageSink([&tap](int32_t kind, const std::u16string& title, const std::u16string& text) {
            // The message is passed on first, so the tap has recorded the outer report before the
            // nested raise begins.
            if (tap) tap(kind, title, text);
            if (kind == 2) RaiseAndCatch("from the sink");
        });
    EXPECT_THROW(Raise(Exception("outer")), Exception);
    // Must happen before the test returns, since the installed lambda refers to the local tap.
    SetDebugMessageSink(tap);

    const std::vector<TMessage> messages = FTap.Exceptions();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(StartsWith(messages[0].Text, "Exception: outer\r\n"));
    EXPECT_EQ(RaisesCaughtInsideReports, 1);
    // Both the outer and the nested raise reach the replaced procedure, although only the outer
    // one is reported.
    EXPECT_EQ(RaiseCalls().size(), 2u);
}

// One call of the unhandled hook and what it must send. Object, class name and address may each be
// null; AddressLine tells whether an address line is expected anywhere in the text.
struct TUnhandledCase {
    const char* Name;
    const std::exception* Object;
    const char* NotExceptionClassName;
    const uint64_t* Address;
    const char* TextStart;
    bool AddressLine;
};

TEST_F(ExceptionHooksTest, UnhandledExceptionTexts) {
    const uint64_t address = 0x00007FF612345678;
    const Exception own("boom");
    const std::runtime_error foreign("not ours");
    // An exception of the module's own class gets an address line even when no address is passed.
    // For anything else the line appears only with an address, printed as 16 hex digits with
    // leading zeros: 0x7FF612345678 becomes 00007FF612345678. A std::exception is reported by its
    // class name, and its message "not ours" is not part of the expected start.
    const TUnhandledCase cases[] = {
        {"own exception", &own, nullptr, nullptr, "Exception: boom\r\n\r\nException address: ", true},
        {"no exception class", nullptr, "TForeignThing", nullptr,
         "Exception <Not an exception class>: TForeignThing\r\n\r\nCPU count: ", false},
        {"no exception class, address", nullptr, "TForeignThing", &address,
         "Exception <Not an exception class>: TForeignThing\r\nException address: 00007FF612345678\r\n", true},
        {"std::exception", &foreign, nullptr, nullptr,
         "Exception <Not an exception class>: std::runtime_error\r\n\r\nCPU count: ", false},
        {"nothing", nullptr, nullptr, nullptr, "Exception <Empty exception object>\r\n\r\nCPU count: ", false},
    };
    for (const TUnhandledCase& test : cases) {
        SCOPED_TRACE(test.Name);
        FTap.Clear();
        UnhandledExceptionHook(test.Object, test.NotExceptionClassName, test.Address);

        const std::vector<TMessage> messages = FTap.Exceptions();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Title,
                  "Raising exception from thread: " + ThreadText() + " (Unhandled exception handler)");
        EXPECT_TRUE(StartsWith(messages[0].Text, test.TextStart)) << messages[0].Text.substr(0, 200);
        // Checks both directions: the line must be there when expected and absent when not.
        EXPECT_EQ(messages[0].Text.find("Exception address: ") != std::string::npos, test.AddressLine);
    }
    // Unlike the raise hook, the unhandled hook does not chain to the replaced raise procedure.
    EXPECT_TRUE(RaiseCalls().empty());
}

// The index picks the handler's name for the title: 0, 1 and 2 in the order of the array. The
// exception arguments are all null, since only the title matters here.
TEST_F(ExceptionHooksTest, ReportNamesTheHandler) {
    const char* const names[] = {"Get exception handler", "Raise exception handler", "Unhandled exception handler"};
    for (int index = 0; index < 3; ++index) {
        FTap.Clear();
        ReportException(nullptr, nullptr, nullptr, index);
        const std::vector<TMessage> messages = FTap.Exceptions();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Title, "Raising exception from thread: " + ThreadText() + " (" + names[index] + ")");
    }
}

// Does nothing and records nothing, so a raise that ended up here would show as a missing entry in
// RaiseCalls.
void ForeignRaiseProc(uint32_t, uint32_t, uint32_t, const uint64_t*) {}
// Only its address is used, to be compared with the installed handler; calling it would end the
// test process.
void ForeignTerminate() { std::abort(); }
std::string ForeignStackText(const TStackInfo*) { return {}; }

TEST_F(ExceptionHooksTest, ReplacedHooksArePutBack) {
    // The handler that the start installed. The assertion makes sure the later comparison can tell
    // it from the foreign one.
    const std::terminate_handler ours = std::get_terminate();
    ASSERT_NE(ours, &ForeignTerminate);
    for (const bool byNotification : {false, true}) {
        SCOPED_TRACE(byNotification);
        // All three are replaced again in every pass, so the second way of restoring cannot profit
        // from the first.
        Runtime::RaiseExceptionProc.store(&ForeignRaiseProc);
        Runtime::GetStackInfoStringProc.store(&ForeignStackText);
        std::set_terminate(&ForeignTerminate);
        if (byNotification)
            DllNotifyHook(2 /* thread attach */, nullptr);
        else
            ReinstallExceptionHooks();
        EXPECT_EQ(Runtime::RaiseExceptionProc.load(), &RaiseExceptionHook);
        EXPECT_EQ(Runtime::GetStackInfoStringProc.load(), &GetStackInfoString);
        EXPECT_EQ(std::get_terminate(), ours);
    }
    // The procedure saved at start-up is still the one called.
    RaiseExceptionHook(0x0EEDFAE0, 0, 0, nullptr);
    // One recorded call shows that putting the hooks back did not save ForeignRaiseProc as the
    // procedure to chain to. Had it done so, this count would be 0.
    EXPECT_EQ(RaiseCalls().size(), 1u);
}

// The channel's look-up of a viewer puts the hooks back too: a viewer that
// accepts (Alive set, buffer there) stands in for one.
TEST_F(ExceptionHooksTest, FindingAViewerPutsTheHooksBack) {
    // Both objects are held until the test ends, because the look-up finds them by name.
    const auto alive = Shared::TNamedEvent::Create("Global\\DebugInfoViewerEvent.Alive", true);
    const auto buffer = Shared::TSharedMemory::Create("Global\\DebugInfoViewerBuffer", 65536);
    ASSERT_TRUE(alive && buffer);
    alive->Set();
    Runtime::RaiseExceptionProc.store(&ForeignRaiseProc);
    EXPECT_TRUE(FindDebugViewer());
    EXPECT_EQ(Runtime::RaiseExceptionProc.load(), &RaiseExceptionHook);
    // Without this, Alive would still be signalled for a look-up made while the object exists.
    alive->Reset();
}

#ifndef _WIN32
// A null new action makes sigaction only report the current one, so nothing is changed by asking.
struct sigaction CurrentAction(int signal) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action;
}
#endif

// After shutdown the raise hook stays and only chains; the process-wide
// handlers are given back.
TEST(ExceptionHooksShutdownTest, AfterShutdownRaisesOnlyChain) {
    // Runs without the fixture, because the state before the start and after the stop is the very
    // thing compared.
    Runtime::RaiseExceptionProc.store(&RecordingRaiseProc);
    RaiseCalls().clear();
    const std::terminate_handler terminateBefore = std::get_terminate();
#ifndef _WIN32
    const struct sigaction segvBefore = CurrentAction(SIGSEGV);
#endif
    StartDebugTools(true, OwnModuleHandle(), u"diagnostics_hooks_test");
    // Shows that the start did change the handler, without which the equality after the stop would
    // prove nothing.
    EXPECT_NE(std::get_terminate(), terminateBefore);
#ifndef _WIN32
    EXPECT_NE(CurrentAction(SIGSEGV).sa_sigaction, segvBefore.sa_sigaction);
#endif
    StopDebugTools();

    EXPECT_EQ(std::get_terminate(), terminateBefore);
#ifndef _WIN32
    EXPECT_EQ(CurrentAction(SIGSEGV).sa_sigaction, segvBefore.sa_sigaction);
#endif
    // The raise hook stays installed after the stop. The calls below go through it and must reach
    // the recording procedure without a message.
    EXPECT_EQ(Runtime::RaiseExceptionProc.load(), &RaiseExceptionHook);

    // Created after the stop and kept across the second start, so the same tap shows both the
    // silence and the new report.
    TMessageTap tap;
    EXPECT_THROW(Raise(EOSError("after shutdown", 2)), EOSError);
    RaiseExceptionHook(0xC0000005, 0, 0, nullptr);
    UnhandledExceptionHook(nullptr, nullptr, nullptr);
    DllNotifyHook(3 /* thread detach */, nullptr);
    EXPECT_TRUE(tap.Exceptions().empty());
    // The thread notification, which restores the hooks in a running module, must leave the
    // terminate handler alone after shutdown.
    EXPECT_EQ(std::get_terminate(), terminateBefore);
    // The real raise and the direct call of the raise hook make 2; the unhandled hook and the
    // notification add none.
    EXPECT_EQ(RaiseCalls().size(), 2u);

    // A new start reports again.
    StartDebugTools(true, OwnModuleHandle(), u"diagnostics_hooks_test");
    EXPECT_THROW(Raise(EOSError("started again", 2)), EOSError);
    EXPECT_EQ(tap.Exceptions().size(), 1u);
    StopDebugTools();
    // The second stop leaves the raise hook in place too, so it is taken out here for the tests
    // that follow.
    Runtime::RaiseExceptionProc.store(nullptr);
    RaiseCalls().clear();
}

} // namespace
