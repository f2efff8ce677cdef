#pragma once
// A capture of the debug messages sent while it lives: it takes the place of
// the installed sink and puts the previous one back when it ends.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/DebugMessage.h"

namespace TesseraTest {

// One message as the sink received it.
struct TDebugMessage {
    int32_t Kind;
    std::u16string Title;
    std::u16string Text;
    bool operator==(const TDebugMessage&) const = default;
};

// The same message in UTF-8, for tests that compare with narrow text.
struct TDebugMessageText {
    int32_t Kind;
    std::string Title;
    std::string Text;
};

class TDebugMessageCapture {
public:
    TDebugMessageCapture();
    ~TDebugMessageCapture();
    TDebugMessageCapture(const TDebugMessageCapture&) = delete;
    TDebugMessageCapture& operator=(const TDebugMessageCapture&) = delete;

    // Every message so far, in the order they arrived (from any thread).
    std::vector<TDebugMessage> Messages() const;
    std::vector<TDebugMessage> OfKind(int32_t kind) const;
    std::vector<TDebugMessageText> Texts() const;
    std::vector<TDebugMessageText> TextsOfKind(int32_t kind) const;
    std::vector<TDebugMessageText> Titled(const std::string& title) const;
    void Clear();

private:
    // Shared with the installed sink, which a late sender may still hold.
    struct TState;
    std::shared_ptr<TState> FState;
    Varno::Common::DebugTools::TDebugMessageSink FPrevious;
};

} // namespace TesseraTest
