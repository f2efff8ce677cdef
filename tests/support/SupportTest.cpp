// The test tools themselves: a check that passed whatever happened would
// make every test that uses it pass too.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "DebugMessageCapture.h"
#include "ExpectThrow.h"
#include "FileText.h"
#include "ScratchFolder.h"

namespace {

using TesseraTest::Throws;

TEST(ExpectThrow, PassesOnlyOnTheRightTypeAndMessageAndSaysWhatWasRaised) {
    const auto raise = [] { throw std::invalid_argument("bad row"); };
    EXPECT_TRUE(Throws<std::invalid_argument>(raise, "bad row"));
    EXPECT_TRUE(Throws<std::logic_error>(raise, "bad row")); // a derived class counts
    EXPECT_TRUE(Throws<std::invalid_argument>(raise));

    // Each Result is worked out while the array is built, so the loop below only looks at finished
    // outcomes. These are the four ways to fail: wrong message, wrong type, nothing raised, and a
    // thrown int, which even E = std::exception must not accept.
    struct TCase {
        const char* Name;
        ::testing::AssertionResult Result;
        const char* Said;
    } const cases[] = {
        {"another message", Throws<std::invalid_argument>(raise, "bad column"),
         "raised std::invalid_argument \"bad row\", not \"bad column\""},
        {"another type", Throws<std::out_of_range>(raise, "bad row"),
         "raised std::invalid_argument \"bad row\", not std::out_of_range"},
        {"nothing", Throws<std::invalid_argument>([] {}, "bad row"), "raised nothing, not std::invalid_argument"},
        {"no std::exception", Throws<std::exception>([] { throw 7; }), "raised something that is no std::exception"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A check that wrongly passed would show here, with the case's name from the trace.
        EXPECT_FALSE(c.Result);
        // Said need only be part of the message, since some failures go on with the expected type
        // or text.
        EXPECT_NE(std::string(c.Result.message()).find(c.Said), std::string::npos) << c.Result.message();
    }
}

TEST(ExpectThrow, RunsTheCheckOnTheCaughtException) {
    std::string seen;
    EXPECT_TRUE(Throws<std::runtime_error>([] { throw std::runtime_error("full"); },
                                           [&](const std::runtime_error& e) { seen = e.what(); }));
    // Shows that the check really ran: a Throws that skipped it would still succeed, but leave
    // seen empty.
    EXPECT_EQ(seen, "full");
}

TEST(ScratchFolder, IsNewEachTimeAndGoesWithEverythingInIt) {
    std::filesystem::path kept;
    {
        // Both live at once with the same prefix, so only the generated part of the name can tell
        // them apart.
        const TesseraTest::TScratchFolder first("tessera-support"), second("tessera-support");
        EXPECT_NE(first.Path(), second.Path());
        ASSERT_TRUE(std::filesystem::is_directory(first.Path()));
        EXPECT_TRUE(first.Entries().empty());
        std::filesystem::create_directories(first / "a" / "b");
        TesseraTest::WriteFile(first / "a" / "b" / "c.txt", "x");
        // The nested folder and file do not appear, as Entries does not descend.
        EXPECT_EQ(first.Entries(), std::vector<std::string>{"a"});
        // Copied out because the folder object, and its path with it, is gone after the block.
        kept = first.Path();
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(FileText, ReadsBackWhatWasWrittenAndSplitsLines) {
    const TesseraTest::TScratchFolder folder("tessera-support");
    // The length is given because the text holds a zero byte, where a plain literal would end
    // after "a". The "\r\n" would show any translation of line breaks.
    const std::string bytes("a\0b\r\nc", 6);
    TesseraTest::WriteFile(folder / "f", bytes);
    EXPECT_EQ(TesseraTest::ReadFile(folder / "f"), bytes);
    EXPECT_EQ(TesseraTest::ReadFile(folder / "missing"), "");

    using TLines = std::vector<std::string>;
    EXPECT_EQ(TesseraTest::Lines("one\ntwo\n"), (TLines{"one", "two"}));
    EXPECT_EQ(TesseraTest::Lines("one\n\ntwo"), (TLines{"one", "", "two"}));
    EXPECT_EQ(TesseraTest::Lines(""), TLines{});
    // With "\r\n" as separator a lone "\n" is ordinary text, so "b\nc" stays one line.
    EXPECT_EQ(TesseraTest::Lines("a\r\nb\nc\r\n", "\r\n"), (TLines{"a", "b\nc"}));
}

TEST(DebugMessageCapture, TakesTheSinkWhileItLivesAndPutsThePreviousBack) {
    using namespace Varno::Common::DebugTools;
    TesseraTest::TDebugMessageCapture outer;
    {
        TesseraTest::TDebugMessageCapture inner;
        // U+00E9 lies outside ASCII, so the UTF-8 check below needs a real conversion: it becomes
        // the two bytes C3 A9.
        SendDebugMessage(1, u"Title", u"text \u00e9");
        EXPECT_EQ(inner.Messages(), (std::vector<TesseraTest::TDebugMessage>{{1, u"Title", u"text \u00e9"}}));
        ASSERT_EQ(inner.Titled("Title").size(), 1u);
        EXPECT_EQ(inner.Titled("Title")[0].Text, "text \xc3\xa9");
        EXPECT_TRUE(inner.OfKind(2).empty());
        // Clearing empties the list but leaves the sink installed.
        inner.Clear();
        EXPECT_TRUE(inner.Messages().empty());
    }
    SendDebugMessage(2, u"After", u"");
    // Exactly one message proves two things: the inner capture kept its own message from the outer
    // one, and its end put the outer sink back.
    ASSERT_EQ(outer.Messages().size(), 1u);
    EXPECT_EQ(outer.Messages()[0].Title, u"After");
}

} // namespace
