// The bracketed form's parser and each field's checks.

#include "encoder/Gs1ElementString.h"

#include "encoder/Gs1Identifiers.h"

namespace Varno::Common::QRCode::Gs1 {

namespace {

// Printable ASCII is shown in quotes, anything else by its hex value, so a stray control or UTF-8
// byte stays readable in the message: 0xC3 gives "the byte 0xC3". The cast to unsigned char keeps
// bytes from 0x80 up from turning into negative indexes of kHex.
std::string Quoted(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return std::string("\"") + c + "\"";
    static constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("the byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

// The field's problem, or an empty text.
std::string CheckField(std::string_view ai, const TIdentifier& id, std::string_view data) {
    const std::string name = "GS1 data: AI (" + std::string(ai) + ")";
    const auto length = static_cast<int32_t>(data.size());
    if (length == 0) return name + " has no data.";
    // Equal bounds mean a fixed length, which gets its own wording; the two tests below then
    // matter only for fields of variable length.
    if (id.MinLength == id.MaxLength && length != id.MinLength)
        return name + " takes " + std::to_string(id.MinLength) + " characters, got " + std::to_string(length) + ".";
    if (length < id.MinLength)
        return name + " takes at least " + std::to_string(id.MinLength) + " characters, got " + std::to_string(length) +
               ".";
    if (length > id.MaxLength)
        return name + " takes at most " + std::to_string(id.MaxLength) + " characters, got " + std::to_string(length) +
               ".";
    // The first id.Digits characters must be digits and the rest must be in set 82. For AI 253,
    // with 13 digits and up to 17 more characters, a letter at character 5 fails here and one at
    // character 14 passes.
    for (int32_t i = 0; i < length; ++i) {
        const char c = data[static_cast<size_t>(i)];
        if (i < id.Digits && (c < '0' || c > '9'))
            return name + " takes digits" +
                   (id.Digits < id.MaxLength ? " in its first " + std::to_string(id.Digits) + " characters"
                                             : std::string()) +
                   ", got " + Quoted(c) + " at character " + std::to_string(i + 1) + ".";
        if (!IsSet82(c))
            return name + " cannot carry " + Quoted(c) + " (character " + std::to_string(i + 1) + " of its data).";
    }
    // CheckDigit is the 1-based position of the check digit. The length and digit tests above must
    // come first: they ensure that this position exists and that it and all before it are digits.
    if (id.CheckDigit > 0) {
        const auto body = data.substr(0, static_cast<size_t>(id.CheckDigit - 1));
        const int32_t expected = CheckDigitOf(body);
        const int32_t given = data[static_cast<size_t>(id.CheckDigit - 1)] - '0';
        if (given != expected)
            return name + " has the check digit " + std::to_string(given) + ", the digits before it give " +
                   std::to_string(expected) + ".";
    }
    return {};
}

TElementString Failed(std::string error) { return {{}, std::move(error)}; }

} // namespace

TElementString ParseBracketed(std::string_view in) {
    if (in.empty()) return Failed("GS1 data is empty: it is written as (AI)data..., e.g. (01)09521234543213.");
    if (in.front() != '(')
        return Failed("GS1 data starts with an AI in brackets, e.g. (01)09521234543213, not " + Quoted(in.front()) +
                      ".");
    TElementString out;
    // Set when the field just written needs a separator. It is written only once another field
    // follows, so the last field never gets one.
    bool separatorDue = false;
    size_t at = 0;
    // Here at is the index of a "(": the test on in.front() ensures it for the first field, the
    // search for the next "(" for the later ones.
    while (at < in.size()) {
        const size_t close = in.find(')', at);
        if (close == std::string_view::npos)
            return Failed("GS1 data: the \"(\" at character " + std::to_string(at + 1) + " has no \")\".");
        const std::string_view ai = in.substr(at + 1, close - at - 1);
        bool digits = ai.size() >= 2 && ai.size() <= 4;
        for (char c : ai) digits = digits && c >= '0' && c <= '9';
        if (!digits) return Failed("GS1 data: \"(" + std::string(ai) + ")\" is no AI: an AI is two to four digits.");
        const TIdentifier* id = FindIdentifier(ai);
        if (!id) return Failed("GS1 data: unknown AI (" + std::string(ai) + ").");
        // The search starts after the closing bracket, so a further ")" belongs to the data.
        const size_t next = in.find('(', close + 1);
        const std::string_view data =
            in.substr(close + 1, next == std::string_view::npos ? std::string_view::npos : next - close - 1);
        std::string error = CheckField(ai, *id, data);
        if (!error.empty()) return Failed(std::move(error));
        if (separatorDue) out.Text.push_back(kGroupSeparator);
        for (char c : ai) out.Text.push_back(static_cast<char16_t>(c));
        for (char c : data) out.Text.push_back(static_cast<char16_t>(c));
        // This goes by the AI's first two digits, not by the table's bounds: 422 takes exactly 3
        // digits, yet a field after it is preceded by a separator.
        separatorDue = !HasPredefinedLength(ai);
        at = next == std::string_view::npos ? in.size() : next;
    }
    return out;
}

} // namespace Varno::Common::QRCode::Gs1
