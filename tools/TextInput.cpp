#include "TextInput.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "foundation/streams/PathText.h"
#include "foundation/strings/Utf16.h"

namespace Tessera::Tool {

std::u16string TextAsUtf16(const std::string& text) {
    std::u16string result;
    const std::size_t offset = Varno::Common::Strings::Utf8ToUtf16Strict(text, result);
    if (offset != Varno::Common::Strings::kValidUtf8)
        throw std::runtime_error("the text is not valid UTF-8 (byte offset " + std::to_string(offset) + ")");
    return result;
}

TTextSource::TTextSource(const std::string& name, const std::string& what)
    : FDescription(name == "-" ? "standard input" : what + " \"" + name + "\""), FStream(&std::cin) {
    if (name == "-") return;
    FFile.open(Varno::Common::Streams::Utf8ToPath(name), std::ios::binary);
    if (!FFile) throw std::runtime_error("cannot open " + FDescription);
    FStream = &FFile;
}

void TTextSource::RaiseReadError() const { throw std::runtime_error("cannot read " + FDescription); }

bool TTextSource::ReadFailed() const {
    // std::cin reads through stdio, which keeps a read error (a folder as
    // standard input: EISDIR) to itself: the stream only sees the end.
    return FStream->bad() || (FStream == &std::cin && std::ferror(stdin) != 0);
}

std::string TTextSource::ReadAll(TLineEnd lineEnd) {
    // A text, a final "\r\n" and one byte more show that the input is too long.
    constexpr std::size_t kLimit = kMaxTextBytes + 3;
    constexpr std::size_t kChunk = 64 * 1024;
    std::string text;
    while (text.size() < kLimit && *FStream) {
        const std::size_t old = text.size();
        text.resize(old + std::min(kChunk, kLimit - old));
        FStream->read(text.data() + old, static_cast<std::streamsize>(text.size() - old));
        text.resize(old + static_cast<std::size_t>(FStream->gcount()));
    }
    if (ReadFailed()) RaiseReadError();
    // One final line end, as editors and echo add it.
    if (lineEnd == TLineEnd::Drop && !text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    if (text.size() > kMaxTextBytes)
        throw std::runtime_error(FDescription + " holds more than " + kMaxTextDescription + ", the most a text may be");
    return text;
}

TTextSource::TLine TTextSource::ReadLine(std::string& line) {
    constexpr std::streamsize kBuffer = static_cast<std::streamsize>(kMaxTextBytes) + 2;
    if (!FLine) FLine.reset(new char[static_cast<std::size_t>(kBuffer)]); // pages are touched only as lines need them
    line.clear();
    FStream->getline(FLine.get(), kBuffer);
    if (ReadFailed()) RaiseReadError();
    if (FStream->fail()) {
        if (FStream->eof()) return TLine::End; // nothing was left
        // kBuffer - 1 bytes and still no line end: read past the rest of the line.
        FStream->clear();
        FStream->ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        if (ReadFailed()) RaiseReadError();
        return TLine::TooLong;
    }
    std::size_t length = static_cast<std::size_t>(FStream->gcount());
    if (!FStream->eof()) --length; // the '\n' counts as extracted
    if (length > 0 && FLine[length - 1] == '\r') --length;
    if (length > kMaxTextBytes) return TLine::TooLong;
    line.assign(FLine.get(), length);
    return TLine::Text;
}

} // namespace Tessera::Tool
