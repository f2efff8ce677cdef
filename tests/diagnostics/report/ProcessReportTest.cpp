// The process report: its sections in order, the exception address and call
// stack rules, this module's lines, the masking of secret-looking variables
// and the state of StartProcessReport / StopProcessReport.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "diagnostics/report/ProcessReport.h"
#include "diagnostics/stack/StackCapture.h"
#include "foundation/core/Raise.h"
#include "FileText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#endif

using namespace Varno::Common;
using namespace Varno::Common::DebugTools;

namespace {

// Builds process reports as text and checks them line by line, with LineValue for single "label:
// value" lines and Section for indented blocks. The ProcessReport fixture installs the stack
// procedures once for the suite and puts StartProcessReport and StopProcessReport around each
// test, so exceptions from RaisedException carry a stack record. ProgramPath and ProgramHandle
// find out from the system what the report should say about this program, and SetVariable and
// ClearVariable prepare the environment it lists. IndentText is tested apart, without the fixture.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The value of the first line that starts with label, or nullopt.
std::optional<std::string> LineValue(const std::string& report, const std::string& label) {
    for (const std::string& line : TesseraTest::Lines(report, "\r\n"))
        if (StartsWith(line, label)) return line.substr(label.size());
    return std::nullopt;
}

// The indented lines of a section, its trailing indent-only line excluded.
std::vector<std::string> Section(const std::string& report, const std::string& label) {
    // The label must be the whole line, not just its start. If it is not found, i ends beyond the
    // last line and the result is empty, so a caller cannot tell a missing section from one
    // without lines.
    const std::vector<std::string> lines = TesseraTest::Lines(report, "\r\n");
    std::vector<std::string> section;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != label) ++i;
    // The first increment steps over the label itself. The block ends at the first line without
    // the two-space indent, which is cut off each line kept.
    for (++i; i < lines.size() && StartsWith(lines[i], "  "); ++i) section.push_back(lines[i].substr(2));
    return section;
}

std::string ProgramPath() {
#ifdef _WIN32
    wchar_t path[MAX_PATH] = {}, longPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The module path can contain short 8.3 names, while the tests compare with the long form. The
    // conversion below narrows each character by itself, so it presumes an ASCII path.
    GetLongPathNameW(path, longPath, MAX_PATH);
    std::wstring text(longPath);
    return std::string(text.begin(), text.end());
#else
    char path[PATH_MAX] = {};
    // /proc/self/exe is a link to the running program; realpath resolves it to the real file. On
    // failure the result is an empty string.
    return realpath("/proc/self/exe", path) != nullptr ? std::string(path) : std::string();
#endif
}

void* ProgramHandle() {
#ifdef _WIN32
    return GetModuleHandleW(nullptr);
#else
    Dl_info info{};
    // Asks which module contains a function of this file; that is the program itself, and
    // dli_fbase is the address it was loaded at. The zeroed info gives null if the lookup fails.
    dladdr(reinterpret_cast<void*>(&ProgramPath), &info);
    return info.dli_fbase;
#endif
}

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
    const std::string n(name), v(value);
    SetEnvironmentVariableW(std::wstring(n.begin(), n.end()).c_str(), std::wstring(v.begin(), v.end()).c_str());
#else
    setenv(name, value, 1);
#endif
}

void ClearVariable(const char* name) {
#ifdef _WIN32
    const std::string n(name);
    // A null value removes the variable, whereas an empty string would be a value to set.
    SetEnvironmentVariableW(std::wstring(n.begin(), n.end()).c_str(), nullptr);
#else
    unsetenv(name);
#endif
}

class ProcessReport : public ::testing::Test {
protected:
    // Has to run before anything is raised: the stack record is taken at the raise, so an
    // exception raised earlier would have none and the call stack checks would fail.
    static void SetUpTestSuite() { InstallStackInfoProcedures(); }
    void SetUp() override { StartProcessReport(); }
    void TearDown() override { StopProcessReport(); }
};

// An exception raised through the raise routine, with its stack record.
Exception RaisedException() {
    try {
        Raise(Exception("raised"));
    } catch (const Exception& e) {
        // Returns a copy that outlives the handler; the tests rely on the copy still giving the
        // stack record through StackInfo.
        return e;
    }
    // Reached only if Raise returns. This exception was never raised, so it has no record, and
    // SectionsInOrder would stop at its StackInfo check.
    return Exception("not raised");
}

} // namespace

TEST_F(ProcessReport, SectionsInOrder) {
    const Exception raised = RaisedException();
    ASSERT_NE(raised.StackInfo(), nullptr);
    const uint64_t address = 0x1234;
    const std::string report = BuildProcessReport(&raised, &address);
    // Guards the substr below: for a report shorter than two characters, size() - 2 would wrap
    // around to a huge position.
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");

    // "" stands for a blank line.
    static const char* const kLabels[] = {"Exception address: ",
                                          "",
                                          "Call stack:",
                                          "",
                                          "CPU count: ",
                                          "Process/system affinity mask: ",
                                          "",
                                          "Large memory blocks: ",
                                          "Medium memory blocks: ",
                                          "Small memory blocks: ",
                                          "Total memory usage: ",
                                          "",
                                          "Process started: ",
                                          "Command line: ",
                                          "Current directory: ",
                                          "Timestamp: ",
                                          "Time zone: ",
                                          "Module: \"",
                                          "Target platform: ",
                                          "Target build: ",
                                          "Version: ",
                                          "File created: ",
                                          "",
                                          "Format settings:",
                                          "  CurrencyString: \"",
                                          "  CurrencyFormat: \"",
                                          "  CurrencyDecimals: \"",
                                          "  DateSeparator: \"",
                                          "  TimeSeparator: \"",
                                          "  ListSeparator: \"",
                                          "  ShortDateFormat: \"",
                                          "  LongDateFormat: \"",
                                          "  TimeAMString: \"",
                                          "  TimePMString: \"",
                                          "  ShortTimeFormat: \"",
                                          "  LongTimeFormat: \"",
                                          "  ThousandSeparator: \"",
                                          "  DecimalSeparator: \"",
                                          "  TwoDigitYearCenturyWindow: \"",
                                          "OS format settings:",
                                          "  ShortDateFormat: \"",
                                          "  LongDateFormat: \"",
                                          "  ShortTimeFormat: \"",
                                          "  LongTimeFormat: \"",
                                          "Loaded modules:",
                                          "Instance log info:",
                                          "State items info:",
                                          "System info:",
                                          "  Platform: ",
                                          "  Win32Platform: ",
                                          "  Win32MajorVersion: ",
                                          "  Win32MinorVersion: ",
                                          "  Win32BuildNumber: ",
                                          "  Win32CSDVersion: ",
                                          "  ServicePackMajor: ",
                                          "  ServicePackMinor: ",
                                          "  SysLocale.DefaultLCID: ",
                                          "  SysLocale.PriLangID: ",
                                          "  SysLocale.SubLangID: ",
                                          "  DefaultSystemCodePage: ",
                                          "  DefaultUnicodeCodePage: ",
                                          "Environment:"};
    const std::vector<std::string> lines = TesseraTest::Lines(report, "\r\n");
    // Only ever moves forward, which is what makes this a check of order. "  ShortDateFormat: "
    // occurs twice in the labels; the second search starts after "OS format settings:" and so
    // cannot be satisfied by the line under "Format settings:".
    std::size_t at = 0;
    for (const char* label : kLabels) {
        const std::string wanted(label);
        if (wanted.empty()) {
            // A blank line comes right after the previous label's block.
            while (at < lines.size() && !lines[at].empty()) ++at;
        } else {
            while (at < lines.size() && !StartsWith(lines[at], wanted)) ++at;
        }
        // Reaching the end means that no line from the previous match onwards fits the label. The
        // test stops here, since the labels after it would fail too.
        ASSERT_LT(at, lines.size()) << "missing or out of order: \"" << wanted << "\"\n" << report;
        // Steps past the matched line, so that one line cannot serve two labels.
        ++at;
    }
    // The blocks of the middle part follow each other without gaps.
    for (const char* pair : {"Time zone: |Module: \"", "Version: |File created: ", "CPU count: |Process/system"}) {
        const std::string text(pair);
        // Splits the pair at the bar: "Time zone: |Module: \"" gives "Time zone: " and "Module:
        // \"", and the line right after the first must start with the second.
        const std::string first = text.substr(0, text.find('|')), second = text.substr(text.find('|') + 1);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (StartsWith(lines[i], first)) {
                EXPECT_TRUE(StartsWith(lines[i + 1], second)) << lines[i + 1];
            }
    }
    // Indented sections end with a line of the indent alone; state items are empty.
    EXPECT_NE(report.find("\r\nState items info:\r\n  \r\nSystem info:\r\n"), std::string::npos);
}

TEST_F(ProcessReport, ExceptionAddressAndCallStack) {
    const Exception plain("not raised");
    const Exception raised = RaisedException();
    const uint64_t address = 0xABC;
    const std::string raisedAt = [&] {
        // Sixteen hexadecimal digits, padded with zeros, and the terminating null.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(raised.StackInfo()->Address));
        return std::string(hex);
    }();
    struct TCase {
        const char* Name;
        const std::exception* E;
        const uint64_t* Address;
        // No value means that the report must have no "Exception address: " line at all, which
        // differs from an address of zero.
        std::optional<std::string> ExceptionAddress;
        bool CallStack;
    };
    // The address in the stack record comes first, then the address passed in, then zero if there
    // is only an exception; with neither exception nor address the line is left out. So 0xABC
    // shows as 0000000000000ABC beside the plain exception but gives way to raisedAt beside the
    // raised one. The call stack depends on the record alone.
    const TCase cases[] = {
        {"neither", nullptr, nullptr, std::nullopt, false},
        {"address only", nullptr, &address, "0000000000000ABC", false},
        {"exception without a record", &plain, nullptr, "0000000000000000", false},
        {"exception without a record and an address", &plain, &address, "0000000000000ABC", false},
        {"raised exception", &raised, nullptr, raisedAt, true},
        {"raised exception and an address", &raised, &address, raisedAt, true},
    };
    for (const TCase& c : cases) {
        const std::string report = BuildProcessReport(c.E, c.Address);
        EXPECT_EQ(LineValue(report, "Exception address: "), c.ExceptionAddress) << c.Name;
        EXPECT_EQ(report.find("\r\nCall stack:\r\n") != std::string::npos, c.CallStack) << c.Name;
        if (!c.ExceptionAddress) {
            EXPECT_TRUE(StartsWith(report, "\r\nCPU count: ")) << c.Name << "\n" << report;
        }
    }

    // The call stack is the exception's trace, indented.
    const std::vector<std::string> stack = Section(BuildProcessReport(&raised, nullptr), "Call stack:");
    // The file name after the last separator. Without a separator, npos + 1 wraps to 0 and the
    // whole path is kept.
    const std::string program = ProgramPath().substr(ProgramPath().find_last_of("\\/") + 1);
    ASSERT_FALSE(stack.empty());
    // Under a sanitizer the capture's interceptor is the first frame.
    const bool sanitizerFirst = StartsWith(stack[0], "lib") && stack[0].find("san.so") != std::string::npos;
    // Makes sure that index 1 exists, which the next check reads when a sanitizer frame comes
    // first.
    ASSERT_GT(stack.size(), 1u);
    EXPECT_TRUE(StartsWith(stack[sanitizerFirst ? 1 : 0], program + " [")) << stack[0];
    // One line for each captured frame: none dropped, none split in two.
    EXPECT_EQ(stack.size(), raised.StackInfo()->Count);
}

TEST_F(ProcessReport, ThisModuleAndItsVersion) {
    const std::string report = BuildProcessReport(nullptr, nullptr);
    const std::string path = ProgramPath();
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ(LineValue(report, "Module: "), "\"" + path + "\" (x64)");
#endif
#ifdef _WIN32
    EXPECT_EQ(LineValue(report, "Target platform: "), "Win64");
#else
    EXPECT_EQ(LineValue(report, "Target platform: "), "Linux64");
#endif
#ifdef NDEBUG
    EXPECT_EQ(LineValue(report, "Target build: "), "RELEASE");
#else
    EXPECT_EQ(LineValue(report, "Target build: "), "DEBUG");
#endif

    // Full: the version in parentheses, then the build type if any; short: the version alone.
    const std::string full = GetModuleVersionInfo(path, ProgramHandle(), true, true);
    // The last argument chooses between the full and the bare form; the report's "Version: " line
    // uses the bare one, the module list further down the full one.
    const std::string bare = GetModuleVersionInfo(path, ProgramHandle(), true, false);
    EXPECT_EQ(LineValue(report, "Version: "), bare);
    EXPECT_TRUE(StartsWith(full, "(" + bare + ")")) << full;
    // The program's own version is the one it was built as (its REALVERSIONINFO resource on Windows).
    EXPECT_EQ(bare, TESSERA_VERSION);
#ifndef _WIN32
#ifdef NDEBUG
    EXPECT_EQ(full, "(" TESSERA_VERSION ")");
#else
    EXPECT_EQ(full, "(" TESSERA_VERSION "), DEBUG");
#endif
#else
    // No version resource, so no build type.
    EXPECT_EQ(full, "(" TESSERA_VERSION ")");
    // A system library with a file version and no build type.
    wchar_t system[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"kernel32.dll"), system, MAX_PATH);
    const std::wstring kernel(system);
    const std::string kernelPath(kernel.begin(), kernel.end());
    const std::string kernelFull = GetModuleVersionInfo(kernelPath, GetModuleHandleW(L"kernel32.dll"), true, true);
    EXPECT_TRUE(std::regex_match(kernelFull, std::regex(R"(\(\d+\.\d+\.\d+\.\d+\))"))) << kernelFull;
    EXPECT_EQ(GetModuleVersionInfo(kernelPath, GetModuleHandleW(L"kernel32.dll"), true, false),
              kernelFull.substr(1, kernelFull.size() - 2));
#endif

    // The program is among the loaded modules, at its base, with its full version.
    char base[17];
    std::snprintf(base, sizeof base, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(ProgramHandle())));
    // The path and the version are literal text inside a pattern, so their special characters get
    // a backslash first: "a.b" becomes "a\.b" and "(1.2)" becomes "\(1\.2\)". Otherwise a dot
    // would match any character and the parentheses would form a group. The number in brackets
    // must be decimal and not zero.
    const std::regex line("\"" + std::regex_replace(path, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)") + "\" at " +
                          base + R"(:\[[1-9][0-9]*\] )" + std::regex_replace(full, std::regex(R"([()\\.])"), R"(\$&)"));
    bool found = false;
    for (const std::string& module : Section(report, "Loaded modules:"))
        found = found || std::regex_match(module, line);
    EXPECT_TRUE(found) << report;
}

TEST_F(ProcessReport, MachineAndProcessLines) {
    const std::string report = BuildProcessReport(nullptr, nullptr);
    EXPECT_TRUE(std::regex_match(*LineValue(report, "CPU count: "), std::regex("[1-9][0-9]*")));
    // Both masks are written in binary without leading zeros, such as "1111/1111", and neither may
    // be zero.
    EXPECT_TRUE(std::regex_match(*LineValue(report, "Process/system affinity mask: "), std::regex("1[01]*/1[01]*")));
    EXPECT_TRUE(std::regex_match(*LineValue(report, "Large memory blocks: "),
                                 std::regex(R"(.+ \(occupied: .+\), count: [0-9]+)")));
    EXPECT_TRUE(std::regex_match(*LineValue(report, "Total memory usage: "), std::regex(R"(.+ \(occupied: .+\))")));
    EXPECT_FALSE(LineValue(report, "Process started: ")->empty());
    EXPECT_FALSE(LineValue(report, "Current directory: ")->empty());
    // Relies on the test program being started with "report" somewhere in its path or arguments;
    // renaming the program can break this check.
    EXPECT_NE(LineValue(report, "Command line: ")->find("report"), std::string::npos);
#ifdef _WIN32
    // at throws when the section is empty, so a missing section fails the test instead of reading
    // past the end.
    EXPECT_EQ(Section(report, "System info:").at(0), "Platform: Windows IntelX64");
#else
    EXPECT_EQ(Section(report, "System info:").at(0), "Platform: Linux IntelX64");
#endif
}

TEST_F(ProcessReport, SecretLookingVariablesAreMasked) {
    struct TVariable {
        const char* Name;
        const char* Value;
        bool Masked;
        const char* Shown = nullptr; // what the report shows when not the whole value
    };
    // The names mix upper and lower case because the match must ignore case. The mask has eight
    // asterisks whatever the length: "hunter2-pw" and "sid=42" look the same. The database address
    // has a harmless name, so it stays readable except for the password between the colon and the
    // at sign. "visible=value" shows that an equals sign within a value is kept.
    const TVariable variables[] = {
        {"TESSERA_TEST_DB_PASSWORD", "hunter2-pw", true},
        {"tessera_test_client_secret", "s3cr3t-value", true},
        {"TESSERA_TEST_GITHUB_TOKEN", "ghp_abcdef", true},
        {"TESSERA_TEST_API_KEY", "key-12345", true},
        {"Tessera_Test_Credentials", "user:pw", true},
        {"TESSERA_TEST_AUTH_HEADER", "Bearer x.y.z", true},
        {"TESSERA_TEST_SESSION_COOKIE", "sid=42", true},
        {"TESSERA_TEST_PLAIN", "visible=value", false},
        {"TESSERA_TEST_DATABASE_URL", "postgres://u:pw1@h/db", false, "postgres://u:********@h/db"},
        {"TESSERA_TEST_EMPTY", "", false},
    };
    for (const TVariable& v : variables) SetVariable(v.Name, v.Value);
#ifndef _WIN32
    // An entry that starts with "=" (Windows keeps drive folders so) is left out.
    static char hidden[] = "=TESSERA_TEST_HIDDEN";
    putenv(hidden);
#endif
    const std::string report = BuildProcessReport(nullptr, nullptr);
    const std::vector<std::string> environment = Section(report, "Environment:");
    for (const TVariable& v : variables) {
        // A masked variable shows asterisks, one with Shown shows that text, the others their own
        // value: TESSERA_TEST_EMPTY is expected as "TESSERA_TEST_EMPTY=", so empty variables are
        // listed too.
        const std::string expected = std::string(v.Name) + "=" + (v.Masked ? "********" : v.Shown ? v.Shown : v.Value);
        EXPECT_NE(std::find(environment.begin(), environment.end(), expected), environment.end()) << expected;
        if (v.Masked || v.Shown) {
            // Searches the whole report and not just the environment section, so the raw value may
            // not turn up in any other line either.
            EXPECT_EQ(report.find(v.Value), std::string::npos) << v.Value;
        }
    }
    for (const std::string& entry : environment) EXPECT_FALSE(StartsWith(entry, "=")) << entry;
#ifndef _WIN32
    EXPECT_EQ(report.find("TESSERA_TEST_HIDDEN"), std::string::npos);
    unsetenv("=TESSERA_TEST_HIDDEN");
#endif
    // The environment belongs to the whole process, so variables left behind would show up in the
    // reports of later tests.
    for (const TVariable& v : variables) ClearVariable(v.Name);
}

TEST_F(ProcessReport, ReportsAfterStopWithoutTheCaches) {
    const std::string before = BuildProcessReport(nullptr, nullptr);
    StopProcessReport();
    // Raised after the stop on purpose: the stack procedures were installed for the suite, so the
    // record and the call stack do not depend on StartProcessReport.
    const Exception raised = RaisedException();
    const std::string after = BuildProcessReport(&raised, nullptr);
    // Reports from before and after the stop must agree, so these values have to be obtainable
    // without what the start prepared.
    EXPECT_EQ(LineValue(after, "Version: "), LineValue(before, "Version: "));
    EXPECT_EQ(LineValue(after, "Process started: "), LineValue(before, "Process started: "));
    EXPECT_NE(after.find("\r\nCall stack:\r\n"), std::string::npos);
    EXPECT_NE(after.find("\r\nEnvironment:\r\n"), std::string::npos);
    StopProcessReport(); // a second stop is harmless
    // Starts again after two stops, to show that the state can be rebuilt; TearDown then stops
    // this last start.
    StartProcessReport();
    EXPECT_EQ(LineValue(BuildProcessReport(nullptr, nullptr), "Version: "), LineValue(before, "Version: "));
}

TEST(IndentText, IndentGoesInFrontAndAfterEveryLineBreak) {
    struct TCase {
        const char* Text;
        const char* Expected;
    };
    // An indent goes in after each CRLF even when nothing follows, so "a\r\nb\r\n" ends in a line
    // of two spaces. This is where the indent-only line at the end of a report section comes from.
    const TCase cases[] = {
        {"", "  "},
        {"a", "  a"},
        {"a\r\nb", "  a\r\n  b"},
        {"a\r\nb\r\n", "  a\r\n  b\r\n  "},
        {"\r\n\r\n", "  \r\n  \r\n  "},
        {"a\nb\rc", "  a\nb\rc"}, // only CRLF breaks a line
    };
    for (const TCase& c : cases) EXPECT_EQ(IndentText(c.Text, "  "), c.Expected) << c.Text;
    // A different indent shows that the two spaces are not built into the function.
    EXPECT_EQ(IndentText("x\r\ny", "> "), "> x\r\n> y");
}
