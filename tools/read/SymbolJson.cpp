/*
 * Builds the JSON for one file by joining strings, with no tree in between. SymbolsJson and
 * ErrorJson are the two entry points; beneath them SymbolJson, SegmentJson and AppendJson each
 * fill a TObject, and Array joins the items of a list. Each value is turned into finished JSON
 * before it is added: free text by JsonString, base64 and fixed names by Quoted. Keys appear in
 * the order of the Field and Flag calls.
 */
#include "SymbolJson.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "TextEscapes.h"

namespace Tessera::Tool::Read {

namespace {

using namespace Varno::Common::QRDecoder;

// The default covers the second FNC1 mode and would also name any enumerator added later, so a new
// mode needs a case of its own.
const char* ModeName(TSegmentMode mode) {
    switch (mode) {
    case TSegmentMode::Numeric: return "numeric";
    case TSegmentMode::Alphanumeric: return "alphanumeric";
    case TSegmentMode::Byte: return "byte";
    case TSegmentMode::Kanji: return "kanji";
    case TSegmentMode::Eci: return "eci";
    case TSegmentMode::StructuredAppend: return "structured_append";
    case TSegmentMode::Fnc1First: return "fnc1_first";
    default: return "fnc1_second";
    }
}

// A text that needs no escapes (a name, base64) between quotes.
std::string Quoted(std::string_view text) {
    std::string json;
    json.reserve(text.size() + 2);
    json.push_back('"');
    json.append(text);
    json.push_back('"');
    return json;
}

// The shortest form that reads back as the same double.
std::string Number(double value) {
    char buffer[32];
    // The shortest form of a double takes at most 24 characters, so 32 are enough. to_chars writes
    // no terminating zero, which is why the string is built from the range up to end. 3.0 comes
    // out as "3" and 0.5 as "0.5".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("null");
}

// "key": value, with the comma of every member but the first.
class TObject {
public:
    // json is inserted unchanged and must already be valid JSON; key is not escaped. A length of 1
    // means that only the opening brace is there, so no comma is due: index 1 and total 3 give
    // {"index": 1, "total": 3}.
    TObject& Field(const char* key, const std::string& json) {
        FText += FText.size() > 1 ? ", \"" : "\"";
        FText += key;
        FText += "\": ";
        FText += json;
        return *this;
    }
    TObject& Field(const char* key, int32_t value) { return Field(key, std::to_string(value)); }
    // Named apart from Field because a bool passed there would pick the int32_t overload and print
    // as 1 or 0.
    TObject& Flag(const char* key, bool value) { return Field(key, std::string(value ? "true" : "false")); }
    std::string Close() { return FText + "}"; }

private:
    std::string FText = "{";
};

// Uses the same length test as TObject::Field to place commas; an empty list gives "[]". toJson
// must return finished JSON for one item.
template <typename TItem, typename TToJson>
std::string Array(const TItem& items, TToJson&& toJson) {
    std::string json = "[";
    for (const auto& item : items) {
        if (json.size() > 1) json += ", ";
        json += toJson(item);
    }
    return json + "]";
}

// A negative Eci stands for none and is written as null, while 0 is written as a number.
std::string SegmentJson(const TDecodedSegment& segment) {
    return TObject()
        .Field("mode", Quoted(ModeName(segment.Mode)))
        .Field("character_count", segment.CharacterCount)
        .Field("eci", segment.Eci < 0 ? std::string("null") : std::to_string(segment.Eci))
        .Field("application_indicator", segment.ApplicationIndicator)
        .Field("bytes", Quoted(Base64(segment.Bytes)))
        .Flag("latin1_fallback", segment.Latin1Fallback)
        .Close();
}

std::string AppendJson(const TStructuredAppend& append) {
    if (!append.Present) return "null";
    return TObject().Field("index", append.Index).Field("total", append.Total).Field("parity", append.Parity).Close();
}

// The level's letter is picked by the enumerator's number, so "LMQH" must follow the order of the
// enumeration; & 3 keeps the index within the four letters. "bytes" keeps the exact data even
// where "text" had to show a bad byte as U+FFFD.
std::string SymbolJson(const TDecodedSymbol& symbol) {
    return TObject()
        .Field("text", JsonString(symbol.Text))
        .Field("bytes", Quoted(Base64(symbol.Bytes)))
        .Field("version", symbol.Version)
        .Field("level", Quoted(std::string(1, "LMQH"[static_cast<int>(symbol.Level) & 3])))
        .Field("mask", symbol.Mask)
        .Field("segments", Array(symbol.Segments, SegmentJson))
        .Field("structured_append", AppendJson(symbol.Append))
        .Field("corners", Array(symbol.Corners,
                                [](const TPoint& corner) {
                                    return TObject().Field("x", Number(corner.X)).Field("y", Number(corner.Y)).Close();
                                }))
        .Flag("mirrored", symbol.Mirrored)
        .Flag("light_on_dark", symbol.LightOnDark)
        .Field("corrected_codewords", symbol.CorrectedCodewords)
        .Close();
}

} // namespace

std::string SymbolsJson(const std::string& file, const std::vector<TDecodedSymbol>& symbols) {
    return TObject().Field("file", JsonString(file)).Field("symbols", Array(symbols, SymbolJson)).Close();
}

std::string ErrorJson(const std::string& file, const std::string& message) {
    return TObject().Field("file", JsonString(file)).Field("error", JsonString(message)).Close();
}

std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Every group of up to 3 bytes gives 4 characters, rounded up: 4 bytes give (4 + 2) / 3 * 4 =
    // 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The cast to uint8_t comes first because char may be signed: a byte of 0x80 or more would
        // otherwise widen with its upper bits set and spoil the group.
        uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
        // Four 6-bit digits are taken from the top of the 24 bits, with '=' for those that have no
        // input byte. "Hi" (0x48 0x69) makes the group 0x486900, with digits 18, 6 and 36, and so
        // "SGk=".
        text += kDigits[group >> 18 & 63];
        text += kDigits[group >> 12 & 63];
        text += left > 1 ? kDigits[group >> 6 & 63] : '=';
        text += left > 2 ? kDigits[group & 63] : '=';
    }
    return text;
}

} // namespace Tessera::Tool::Read
