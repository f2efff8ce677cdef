/*
 * Turns parsed segments into one UTF-8 string in two passes. The first decides, for the whole
 * symbol, how data outside every ECI is read; the second walks the segments in order, gathers
 * character data into runs and converts each run when the ECI changes, a Kanji segment comes or
 * the segments end.
 */
#include "decoder/grid/SymbolText.h"

#include <string>

#include "decoder/grid/Charset.h"

namespace Varno::Common::QRDecoder::Grid {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsCharacterData(TSegmentMode m) noexcept {
    return m == TSegmentMode::Numeric || m == TSegmentMode::Alphanumeric || m == TSegmentMode::Byte;
}

// Whether the data outside every ECI reads as UTF-8.
bool UnmarkedDataIsUtf8(const TDecodedSymbol& symbol) {
    std::string run;
    for (const TDecodedSegment& s : symbol.Segments) {
        if (IsCharacterData(s.Mode) && s.Eci < 0) {
            // Bytes are joined before the check, so a character split between two segments still
            // counts as well-formed.
            run += s.Bytes;
        } else if (s.Mode == TSegmentMode::Kanji || s.Mode == TSegmentMode::Eci) {
            if (!IsUtf8(run)) return false;
            run.clear();
        }
    }
    return IsUtf8(run);
}

} // namespace

// On false, symbol.Text keeps its old value, but segments may already be marked Latin1Fallback.
bool ComposeText(TDecodedSymbol& symbol) {
    const bool utf8 = UnmarkedDataIsUtf8(symbol);
    std::string text;
    // The run of character data under one ECI (-1: none) waiting to be converted, and where its segments start.
    std::string run;
    int32_t runEci = -1;
    size_t runFirst = 0;
    const auto flush = [&](size_t end) {
        if (run.empty()) return;
        if (runEci < 0) {
            if (!utf8) {
                AppendLatin1(run, text);
            } else {
                const bool leading = text.empty() && run.starts_with(ByteOrderMark);
                text.append(run, leading ? ByteOrderMark.size() : 0);
            }
        } else {
            const char* charset = EciCharset(runEci);
            if (charset == nullptr || !AppendConverted(charset, run, text)) {
                AppendLatin1(run, text);
                // The range can also hold segments that gave the run no bytes, hence the mode
                // test.
                for (size_t i = runFirst; i < end; ++i)
                    if (IsCharacterData(symbol.Segments[i].Mode)) symbol.Segments[i].Latin1Fallback = true;
            }
        }
        run.clear();
    };
    for (size_t i = 0; i < symbol.Segments.size(); ++i) {
        const TDecodedSegment& s = symbol.Segments[i];
        if (IsCharacterData(s.Mode)) {
            // Flushing comes before runEci and runFirst change: with Eci values -1, -1, 26,
            // flush(2) converts segments 0 and 1.
            if (!run.empty() && s.Eci != runEci) flush(i);
            if (run.empty()) {
                runEci = s.Eci;
                runFirst = i;
            }
            run += s.Bytes;
        } else if (s.Mode == TSegmentMode::Kanji) {
            // Converts the waiting run first, to keep the text in segment order.
            flush(i);
            if (!AppendConverted("SHIFT_JIS", s.Bytes, text)) return false;
        }
    }
    flush(symbol.Segments.size());
    symbol.Text = std::move(text);
    return true;
}

} // namespace Varno::Common::QRDecoder::Grid
