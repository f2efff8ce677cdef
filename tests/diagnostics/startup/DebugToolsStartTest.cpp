// The module's start-up connects the foundation's message sink: with no tap
// set, a message the foundation sends after start-up lands in the channel's
// local store exactly as the diagnostics' own messages do.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/DebugMessage.h"
#include "diagnostics/channel/ChannelObservation.h"
#include "diagnostics/channel/DebugMessageRecord.h"
#include "diagnostics/startup/DebugToolsModule.h"
#include "foundation/core/MessageSink.h"

namespace {

using namespace Varno::Common::DebugTools;
namespace Runtime = Varno::Common::Runtime;

std::vector<TDebugMessage> LocalMessages() {
    std::vector<TDebugMessage> messages;
    VisitLocalMessageStore([&](const TDebugMessageStore* store) {
        ASSERT_NE(store, nullptr);
        for (size_t i = 0; i < store->Count(); ++i) {
            const std::optional<TDebugMessage> message = ReadDebugMessageRecord(store->Record(i));
            ASSERT_TRUE(message) << "entry " << i;
            messages.push_back(*message);
        }
    });
    return messages;
}

TEST(DebugToolsStart, TheFoundationsMessagesReachTheLocalStoreWithoutATap) {
    Runtime::DebugMessageProc.store(nullptr);
    StartDebugTools(false, 0, u"diagnostics_start_test");
    Runtime::SendDebugMessage(7, u"PlatformValidator", u"libwebp.so platform does not matches.");
    // Kind 10 is never stored; it must not appear, even through the foundation.
    Runtime::SendDebugMessage(10, u"SearchForFile", u"trace");
    const std::vector<TDebugMessage> messages = LocalMessages();
    StopDebugTools();

    ASSERT_FALSE(messages.empty());
    const TDebugMessage& last = messages.back();
    EXPECT_EQ(last.Kind, 7);
    EXPECT_EQ(last.Title, u"PlatformValidator");
    EXPECT_EQ(last.Text, u"libwebp.so platform does not matches.");
    for (const TDebugMessage& m : messages) EXPECT_NE(m.Kind, 10);
}

} // namespace
