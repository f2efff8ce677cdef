/*
 * Collects debug messages by installing a sink that appends each one to a state guarded by a lock.
 * The sink and the capture share that state through a shared pointer. Readers take a copy under
 * the lock and then filter or convert it without holding the lock, so a sender is held up only for
 * the length of the copy.
 */
#include "DebugMessageCapture.h"

#include <mutex>

#include "foundation/strings/Utf16.h"

namespace TesseraTest {

struct TDebugMessageCapture::TState {
    std::mutex Lock;
    std::vector<TDebugMessage> Messages;
};

TDebugMessageCapture::TDebugMessageCapture() : FState(std::make_shared<TState>()) {
    // The lambda captures the shared pointer by value and not this, so the state and its lock
    // outlive the capture for as long as a copy of the sink exists.
    FPrevious = Varno::Common::DebugTools::SetDebugMessageSink(
        [state = FState](int32_t kind, const std::u16string& title, const std::u16string& text) {
            const std::lock_guard<std::mutex> guard(state->Lock);
            state->Messages.push_back({kind, title, text});
        });
}

// Captures must end in the reverse order of their start: an outer one ending first would put its
// predecessor back while the inner one still expects messages.
TDebugMessageCapture::~TDebugMessageCapture() { Varno::Common::DebugTools::SetDebugMessageSink(FPrevious); }

std::vector<TDebugMessage> TDebugMessageCapture::Messages() const {
    const std::lock_guard<std::mutex> guard(FState->Lock);
    return FState->Messages;
}

std::vector<TDebugMessage> TDebugMessageCapture::OfKind(int32_t kind) const {
    std::vector<TDebugMessage> found;
    for (const TDebugMessage& message : Messages())
        if (message.Kind == kind) found.push_back(message);
    return found;
}

std::vector<TDebugMessageText> TDebugMessageCapture::Texts() const {
    std::vector<TDebugMessageText> texts;
    for (const TDebugMessage& message : Messages())
        texts.push_back({message.Kind, Varno::Common::Strings::Utf16ToUtf8(message.Title),
                         Varno::Common::Strings::Utf16ToUtf8(message.Text)});
    return texts;
}

std::vector<TDebugMessageText> TDebugMessageCapture::TextsOfKind(int32_t kind) const {
    std::vector<TDebugMessageText> found;
    // The kind is compared after conversion, so messages of other kinds are converted to UTF-8 as
    // well.
    for (const TDebugMessageText& message : Texts())
        if (message.Kind == kind) found.push_back(message);
    return found;
}

std::vector<TDebugMessageText> TDebugMessageCapture::Titled(const std::string& title) const {
    std::vector<TDebugMessageText> found;
    for (const TDebugMessageText& message : Texts())
        if (message.Title == title) found.push_back(message);
    return found;
}

void TDebugMessageCapture::Clear() {
    const std::lock_guard<std::mutex> guard(FState->Lock);
    FState->Messages.clear();
}

} // namespace TesseraTest
