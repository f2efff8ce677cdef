// The foundation's messages leave through its own sink; the diagnostics
// connect that sink to SendDebugMessage, so a tap sees them exactly as sent.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/DebugMessage.h"
#include "diagnostics/FoundationMessages.h"
#include "foundation/core/MessageSink.h"

namespace {

namespace DebugTools = Varno::Common::DebugTools;
namespace Runtime = Varno::Common::Runtime;

struct TMessage {
    int32_t Kind;
    std::u16string Title;
    std::u16string Text;
    bool operator==(const TMessage&) const = default;
};

// A tap for the life of the object; the foundation's sink is emptied first,
// so each test starts from a process the diagnostics have not touched yet.
class FoundationMessages : public ::testing::Test {
protected:
    void SetUp() override { Runtime::DebugMessageProc.store(nullptr); }
    void TearDown() override { DebugTools::SetDebugMessageSink(DebugTools::TDebugMessageSink()); }

    void Tap() {
        DebugTools::SetDebugMessageSink([this](int32_t kind, const std::u16string& title, const std::u16string& text) {
            std::lock_guard<std::mutex> guard(FLock);
            FMessages.push_back({kind, title, text});
        });
    }
    std::vector<TMessage> Messages() {
        std::lock_guard<std::mutex> guard(FLock);
        return FMessages;
    }

private:
    std::mutex FLock;
    std::vector<TMessage> FMessages;
};

TEST_F(FoundationMessages, WithNothingInstalledAMessageIsDropped) {
    Runtime::SendDebugMessage(2, u"TBufferedStream", u"dropped");
    EXPECT_EQ(Runtime::DebugMessageProc.load(), nullptr);
}

TEST_F(FoundationMessages, SettingATapConnectsTheFoundation) {
    Tap();
    ASSERT_NE(Runtime::DebugMessageProc.load(), nullptr);
    // Kinds the foundation sends, an empty title and text outside Latin-1 pass unchanged.
    const std::vector<TMessage> sent = {
        {10, u"SearchForFile", u"FileName: \"libwebp.so\", Found file: \"\", Result: 0"},
        {7, u"", u"\u0436\u00e9 platform does not matches."},
        {2, u"TBufferedStream", std::u16string(u"a\0b", 3)},
    };
    for (const TMessage& m : sent) Runtime::SendDebugMessage(m.Kind, m.Title, m.Text);
    EXPECT_EQ(Messages(), sent);
}

TEST_F(FoundationMessages, TheDiagnosticsOwnMessagesAndTheFoundationsShareOnePath) {
    Tap();
    DebugTools::SendDebugMessage(3, u"own", u"first");
    Runtime::SendDebugMessage(7, u"foundation", u"second");
    DebugTools::SendDebugMessage(4, u"third");
    const std::vector<TMessage> expected = {{3, u"own", u"first"}, {7, u"foundation", u"second"}, {4, u"", u"third"}};
    EXPECT_EQ(Messages(), expected);
}

TEST_F(FoundationMessages, RemovingTheTapLeavesTheSinkConnected) {
    Tap();
    DebugTools::SetDebugMessageSink(DebugTools::TDebugMessageSink());
    // The channel still gets what the foundation sends; only the tap is gone.
    EXPECT_NE(Runtime::DebugMessageProc.load(), nullptr);
    Runtime::SendDebugMessage(2, u"t", u"after");
    EXPECT_TRUE(Messages().empty());
}

} // namespace
