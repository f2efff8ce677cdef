// Stack records: the address rule, the rendering of frames and the capture
// through the raise routine once the procedures are installed.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "diagnostics/stack/StackCapture.h"
#include "foundation/core/Raise.h"
#include "foundation/core/RuntimeHooks.h"
#include "FileText.h"
#include "ExpectThrow.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#endif

using namespace Varno::Common;
using namespace Varno::Common::DebugTools;

namespace {

// The file name of the test program, as a frame inside it is labelled.
std::string ProgramFileName() {
#ifdef _WIN32
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path);
    name.erase(0, name.find_last_of(L"\\/") + 1);
    return std::string(name.begin(), name.end());
#else
    char path[PATH_MAX] = {};
    if (realpath("/proc/self/exe", path) == nullptr) return {};
    std::string name(path);
    return name.substr(name.find_last_of('/') + 1);
#endif
}

struct TStackRecord {
    TStackInfo* Info;
    explicit TStackRecord(TStackInfo* info) : Info(info) {}
    ~TStackRecord() { CleanUpStackInfo(Info); }
};

} // namespace

TEST(StackInfo, AddressComesFromTheRaiseAddressTheExceptionAddressOrNothing) {
    struct TCase {
        const char* Name;
        bool HasRecord;
        uint32_t Code;
        uint64_t Expected;
    };
    const TCase cases[] = {
        {"object raise", true, cDelphiException, 0x1111222233334444ull},
        {"re-raise code", true, 0x0EEDFADF, 0x5555666677778888ull},
        {"access violation", true, 0xC0000005, 0x5555666677778888ull},
        {"no record", false, 0, 0},
    };
    for (const TCase& c : cases) {
        TExceptionRecord record;
        record.Code = c.Code;
        record.Address = 0x5555666677778888ull;
        record.ParameterCount = 2;
        record.Information[0] = 0x1111222233334444ull;
        const TStackRecord stack(GetStackInfo(c.HasRecord ? &record : nullptr));
        ASSERT_NE(stack.Info, nullptr) << c.Name;
        EXPECT_EQ(stack.Info->Address, c.Expected) << c.Name;
        EXPECT_GT(stack.Info->Count, 0u) << c.Name;
        EXPECT_LE(stack.Info->Count, MaxStackFrames) << c.Name;
    }
}

TEST(StackInfo, NoRecordOrNoFramesRendersEmpty) {
    EXPECT_EQ(GetStackInfoString(nullptr), "");
    TStackInfo info;
    info.Frames[0] = 0x1234;
    EXPECT_EQ(GetStackInfoString(&info), "");
}

TEST(StackInfo, FrameOutsideEveryModuleHasNoName) {
    TStackInfo info;
    info.Count = 2;
    info.Frames[0] = 0x10;
    info.Frames[1] = 0xFFF0; // the first 64 KiB are never mapped
    EXPECT_EQ(GetStackInfoString(&info), " [0000000000000010]\r\n [000000000000FFF0]");
}

// How many leading frames belong to a sanitizer's runtime (libasan, libtsan).
size_t SanitizerFrames(const std::vector<std::string>& lines) {
    size_t count = 0;
    while (count < lines.size() && lines[count].rfind("lib", 0) == 0 &&
           lines[count].find("san.so") != std::string::npos)
        ++count;
    return count;
}

TEST(StackInfo, CapturedFramesNameTheProgramFirst) {
    const TStackRecord stack(GetStackInfo(nullptr));
    ASSERT_NE(stack.Info, nullptr);
    ASSERT_GE(stack.Info->Count, 2u);
    const std::string text = GetStackInfoString(stack.Info);
    ASSERT_EQ(text.find("\r\n", text.size() - 2), std::string::npos) << "no break after the last line";
    const std::vector<std::string> lines = TesseraTest::Lines(text, "\r\n");
    ASSERT_EQ(lines.size(), stack.Info->Count);
    const std::regex shape(R"(([^\[\]]*) \[([0-9A-F]{16})\])");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, shape)) << lines[i];
        EXPECT_EQ(std::stoull(match[2].str(), nullptr, 16), stack.Info->Frames[i]) << lines[i];
    }
    // No frame is skipped: the first is inside the capture procedure, this
    // test's caller chain follows, all in the program (under a sanitizer the
    // capture's own interceptor comes first).
    const std::string program = ProgramFileName();
    ASSERT_FALSE(program.empty());
    const size_t first = SanitizerFrames(lines);
    ASSERT_LE(first + 2, lines.size());
    EXPECT_EQ(lines[first].substr(0, program.size() + 2), program + " [") << text;
    EXPECT_EQ(lines[first + 1].substr(0, program.size() + 2), program + " [") << text;
}

TEST(StackInfo, InstalledProceduresGiveARaisedExceptionItsTrace) {
    InstallStackInfoProcedures();
    EXPECT_EQ(Runtime::GetStackInfoProc.load(), &GetStackInfo);
    EXPECT_EQ(Runtime::GetStackInfoStringProc.load(), &GetStackInfoString);
    EXPECT_EQ(Runtime::CleanUpStackInfoProc.load(), &CleanUpStackInfo);
    EXPECT_TRUE(TesseraTest::Throws<Exception>([] { Raise(Exception("raised")); },
                                               [](const Exception& e) {
                                                   ASSERT_NE(e.StackInfo(), nullptr);
                                                   EXPECT_NE(e.StackInfo()->Address, 0u);
                                                   const std::string trace = e.StackTrace();
                                                   EXPECT_EQ(trace, GetStackInfoString(e.StackInfo()));
                                                   const std::vector<std::string> lines =
                                                       TesseraTest::Lines(trace, "\r\n");
                                                   const size_t first = SanitizerFrames(lines);
                                                   ASSERT_LT(first, lines.size());
                                                   EXPECT_EQ(lines[first].rfind(ProgramFileName() + " [", 0), 0u)
                                                       << trace;
                                                   // A copy shares the record.
                                                   const Exception copy = e;
                                                   EXPECT_EQ(copy.StackInfo(), e.StackInfo());
                                               }));
}
