// The raise routine and the run-time hook points: what the diagnostics'
// procedures are handed, when, and how the stack record lives with the
// exception and its copies.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/core/RuntimeHooks.h"
#include "foundation/streams/MemoryStream.h"

using namespace Varno::Common;

namespace {

// What the test procedures saw; one per test, reached through Current.
struct TRecorder {
    std::vector<std::string> Events;
    // Copied by value, so a test can still read them after the capture call has returned.
    std::vector<TExceptionRecord> Records;
    std::vector<TStackInfo*> Captured;
    // Compared by address only: CleanUpStack deletes the record right after noting it.
    std::vector<TStackInfo*> CleanedUp;
    // One call of the raise procedure. Everything is read out of the object during the call,
    // because the test looks at it only after that object has gone.
    struct TRaise {
        uint32_t Code, Flags, ArgCount;
        uint64_t Args[2];
        std::string Message;     // read through argument 1 during the call
        std::string ClassName;   // likewise
        const TStackInfo* Stack; // the object's record during the call
        // 0 means that no throw is under way yet; a call made during unwinding would give at least
        // 1.
        int UncaughtExceptions;
    };
    std::vector<TRaise> Raises;
    bool ThrowFromRaise = false;
};
// The hooks are plain function pointers without a context argument, so the procedures find their
// recorder here. They use it unchecked, so they may be installed only while a Raising fixture is
// set up.
TRecorder* Current = nullptr;

// Hands out a heap record with one invented frame. It stays alive until a clean-up procedure
// deletes it, which CleanUpStack does.
TStackInfo* CaptureStack(const TExceptionRecord* record) {
    Current->Events.push_back("capture");
    Current->Records.push_back(*record);
    auto* info = new TStackInfo;
    info->Address = record->Information[0];
    info->Count = 1;
    info->Frames[0] = 0xABCD;
    Current->Captured.push_back(info);
    return info;
}

TStackInfo* CaptureNothing(const TExceptionRecord*) {
    Current->Events.push_back("capture");
    return nullptr;
}

// Reads through info, so it must not get null; a record from CaptureStack gives "frames 1".
std::string RenderStack(const TStackInfo* info) { return "frames " + std::to_string(info->Count); }

void CleanUpStack(TStackInfo* info) {
    Current->Events.push_back("cleanup");
    Current->CleanedUp.push_back(info);
    delete info;
}

// Deletes nothing and logs under its own name, so if it ran in place of CleanUpStack the event
// comparison would show it.
void OtherCleanUp(TStackInfo*) { Current->Events.push_back("other cleanup"); }

void RecordRaise(uint32_t code, uint32_t flags, uint32_t argCount, const uint64_t* args) {
    Current->Events.push_back("raise");
    const auto* object = reinterpret_cast<const Exception*>(args[1]);
    Current->Raises.push_back({code,
                               flags,
                               argCount,
                               {args[0], args[1]},
                               object->Message(),
                               object->ClassName(),
                               object->StackInfo(),
                               std::uncaught_exceptions()});
    // Comes after the recording, so a failing call still leaves its event and its TRaise.
    if (Current->ThrowFromRaise) throw std::runtime_error("from the raise procedure");
}

class Raising : public ::testing::Test {
protected:
    void SetUp() override { Current = &Recorder; }
    void TearDown() override {
        // The hooks are global and outlive the test. They are cleared before Current, so no
        // procedure can run with a null recorder.
        Install(nullptr, nullptr, nullptr, nullptr);
        Current = nullptr;
    }
    static void Install(Runtime::TGetStackInfoProc capture, Runtime::TGetStackInfoStringProc render,
                        Runtime::TCleanUpStackInfoProc cleanUp, Runtime::TRaiseExceptionProc raise) {
        Runtime::GetStackInfoProc = capture;
        Runtime::GetStackInfoStringProc = render;
        Runtime::CleanUpStackInfoProc = cleanUp;
        Runtime::RaiseExceptionProc = raise;
    }
    TRecorder Recorder;
};

// Kept out of line so that it is a real call whose return address lies inside the caller's code.
[[gnu::noinline]] uint64_t ReturnAddress() { return reinterpret_cast<uint64_t>(__builtin_return_address(0)); }

// Raises an EOSError; nearby is a return address taken right before the raise.
[[gnu::noinline]] void RaiseHere(uint64_t& nearby) {
    // Built before the address is taken, so its construction does not widen the gap between the
    // two calls that the test measures.
    EOSError error("disk on fire", 28);
    nearby = ReturnAddress();
    Raise(std::move(error));
}

class ELocalError : public EArgumentError {
public:
    using EArgumentError::EArgumentError;
};

} // namespace

namespace Varno::Testing::Deeper {
class ENestedError : public Exception {
public:
    using Exception::Exception;
};
} // namespace Varno::Testing::Deeper

TEST_F(Raising, TellsTheRaiseProcedureBeforeTheThrowWithTheObjectAndTheRaiseAddress) {
    Install(&CaptureStack, &RenderStack, &CleanUpStack, &RecordRaise);
    uint64_t nearby = 0;
    uint64_t caught = 0;
    try {
        RaiseHere(nearby);
    } catch (const EOSError& error) {
        Recorder.Events.push_back("catch");
        caught = reinterpret_cast<uint64_t>(static_cast<const Exception*>(&error));
        EXPECT_EQ(error.ErrorCode(), 28u);
        EXPECT_EQ(error.StackInfo(), Recorder.Captured.at(0));
        EXPECT_EQ(error.StackTrace(), "frames 1");
    }
    // "cleanup" comes last because the exception object, the last holder of the record, dies when
    // the handler ends.
    EXPECT_EQ(Recorder.Events, (std::vector<std::string>{"capture", "raise", "catch", "cleanup"}));

    ASSERT_EQ(Recorder.Raises.size(), 1u);
    const TRecorder::TRaise& raise = Recorder.Raises[0];
    EXPECT_EQ(raise.Code, 0x0EEDFADEu);
    EXPECT_EQ(raise.Flags, 0u);
    EXPECT_EQ(raise.ArgCount, 2u);
    // Argument 0 is the return address of the call to Raise: just after the
    // neighbouring call in RaiseHere, not inside Raise or its callers.
    EXPECT_GT(raise.Args[0], nearby);
    // Leaves room for the few instructions between the two calls. The subtraction is unsigned, so
    // it means something only if argument 0 is the greater, as checked above; otherwise it would
    // wrap to a huge value.
    EXPECT_LT(raise.Args[0] - nearby, 64u);
    // Argument 1 is the object itself, alive and complete during the call.
    EXPECT_NE(raise.Args[1], 0u);
    EXPECT_EQ(raise.Message, "disk on fire");
    EXPECT_EQ(raise.ClassName, "EOSError");
    EXPECT_EQ(raise.Stack, Recorder.Captured.at(0)) << "the record is captured before the raise procedure runs";
    EXPECT_EQ(raise.UncaughtExceptions, 0) << "the raise procedure runs before the throw";
    EXPECT_NE(caught, 0u);

    ASSERT_EQ(Recorder.Records.size(), 1u);
    const TExceptionRecord& record = Recorder.Records[0];
    EXPECT_EQ(record.Code, cDelphiException);
    EXPECT_EQ(record.Address, raise.Args[0]);
    EXPECT_EQ(record.ParameterCount, 2u);
    EXPECT_EQ(record.Information[0], raise.Args[0]);
    EXPECT_EQ(record.Information[1], raise.Args[1]);
}

// The record is held in turn by the thrown exception, a copy, a moved object, the vector's
// elements and a second raise; it must be released once, when the last of them goes.
TEST_F(Raising, CopiesShareTheRecordAndTheCleanUpOfItsCaptureRunsOnceAtTheLast) {
    Install(&CaptureStack, &RenderStack, &CleanUpStack, nullptr);
    std::exception_ptr held;
    try {
        Raise(ELocalError("first"));
    } catch (...) {
        // Keeps the exception object alive past the handler; without it the record would be
        // released here.
        held = std::current_exception();
    }
    ASSERT_EQ(Recorder.Captured.size(), 1u);
    TStackInfo* const record = Recorder.Captured[0];
    // A procedure installed after the capture is not the one that releases it.
    Runtime::CleanUpStackInfoProc = &OtherCleanUp;
    {
        // Declared outside the inner try so that the copies outlive the original exception; the
        // end of this block destroys them.
        std::vector<Exception> copies;
        try {
            std::rethrow_exception(held);
        } catch (const Exception& thrown) {
            Exception copy(thrown);
            copies.push_back(copy);
            Exception moved(std::move(copy));
            copies.push_back(moved);
            // Raised again: the record of the first raise stays, none is captured.
            try {
                Raise(std::move(moved));
            } catch (const Exception& again) {
                EXPECT_EQ(again.StackInfo(), record);
            }
        }
        // Drops the original exception, so from here the copies alone keep the record alive.
        held = nullptr;
        for (const Exception& copy : copies) EXPECT_EQ(copy.StackInfo(), record);
        EXPECT_EQ(Recorder.Captured.size(), 1u);
        EXPECT_TRUE(Recorder.CleanedUp.empty());
    }
    // The pointer is compared but not read, as CleanUpStack has deleted the record. Finding it
    // here also proves that the procedure in place at the capture ran, not OtherCleanUp.
    EXPECT_EQ(Recorder.CleanedUp, std::vector<TStackInfo*>{record});
    EXPECT_EQ(Recorder.Events, (std::vector<std::string>{"capture", "cleanup"}));
}

TEST_F(Raising, WithoutProceduresOnlyThrows) {
    try {
        try {
            // Put in flight so that the Raise in the handler below has a current exception to take
            // as its inner one.
            throw std::runtime_error("cause");
        } catch (...) {
            Raise(EOutOfMemory("no room"));
        }
    } catch (const EOutOfMemory& error) {
        EXPECT_STREQ(error.what(), "no room");
        EXPECT_EQ(error.StackInfo(), nullptr);
        EXPECT_EQ(error.StackTrace(), "");
        EXPECT_TRUE(error.InnerException()) << "the exception in flight is still its inner exception";
    }
    // A render procedure alone has no record to render.
    Runtime::GetStackInfoStringProc = &RenderStack;
    // RenderStack would read through a null record, so StackTrace must return "" without calling
    // it.
    try {
        Raise(Exception("plain"));
    } catch (const Exception& error) {
        EXPECT_EQ(error.StackTrace(), "");
    }
    EXPECT_TRUE(Recorder.Events.empty());
}

// Only EArgumentError is caught here, so the runtime_error thrown by the raise procedure would
// fail the test if it got out of Raise.
TEST_F(Raising, ANullRecordOrAFailingRaiseProcedureLeavesTheRaiseAsItWas) {
    Install(&CaptureNothing, &RenderStack, &CleanUpStack, &RecordRaise);
    Recorder.ThrowFromRaise = true;
    try {
        Raise(EArgumentError("bad argument"));
    } catch (const EArgumentError& error) {
        EXPECT_EQ(error.Message(), "bad argument");
        EXPECT_EQ(error.StackInfo(), nullptr);
        EXPECT_EQ(error.StackTrace(), "");
    }
    EXPECT_EQ(Recorder.Events, (std::vector<std::string>{"capture", "raise"}));
}

TEST_F(Raising, TheLibraryRaisesThroughIt) {
    Install(nullptr, nullptr, nullptr, &RecordRaise);
    Streams::TMemoryStream stream;
    EXPECT_THROW(stream.SetSize(-1), Streams::EStreamError);
    ASSERT_EQ(Recorder.Raises.size(), 1u);
    EXPECT_EQ(Recorder.Raises[0].ClassName, "EStreamError");
    EXPECT_EQ(Recorder.Raises[0].Message, "Invalid stream size -1");
}

TEST(ExceptionClassName, IsTheDynamicClassWithoutNamespaces) {
    // A class local to a function has that function in its full type name, so this case checks
    // that more than namespaces are stripped.
    class EFunctionLocal : public Exception {
    public:
        using Exception::Exception;
    };
    const Exception plain("m");
    const EOSError os("m", 5);
    const ELocalError local("m");
    const Varno::Testing::Deeper::ENestedError nested("m");
    const EFunctionLocal functionLocal("m");
    const TExitDllException exitDll;
    // Object is a reference, so each case keeps its dynamic class; held by value, every one would
    // be sliced to Exception.
    const struct {
        const Exception& Object;
        const char* Name;
    } cases[] = {
        {plain, "Exception"},
        {os, "EOSError"},
        {local, "ELocalError"},
        {nested, "ENestedError"},
        {functionLocal, "EFunctionLocal"},
        {exitDll, "_TExitDllException"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Object.ClassName(), c.Name);
}
