/*
 * Splits a text into words and rewrites those that carry a user and password before an '@'.
 * MaskUrlPasswords copies the separators unchanged, so the text keeps its layout, and hands each
 * word to AppendMaskedWord.
 */
#include "diagnostics/report/UrlPasswords.h"

#include <string_view>

namespace Varno::Common::DebugTools {

namespace {

constexpr std::string_view kMask = "********";
constexpr std::string_view kWordEnds = " \t\r\n,;";

// Appends word with the password of its user information masked.
void AppendMaskedWord(std::string_view word, std::string& out) {
    const std::size_t slashes = word.find("//");
    const std::size_t authority = slashes == std::string_view::npos ? 0 : slashes + 2;
    const std::size_t end = std::min(word.find_first_of("/?#", authority), word.size());
    const std::size_t at = word.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < authority) {
        out.append(word);
        return;
    }
    const std::size_t colon = word.find(':', authority);
    if (colon == std::string_view::npos || colon + 1 >= at) {
        out.append(word);
        return;
    }
    out.append(word.substr(0, colon + 1)).append(kMask).append(word.substr(at));
}

} // namespace

std::string MaskUrlPasswords(const std::string& text) {
    if (text.find('@') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    const std::string_view all(text);
    std::size_t from = 0;
    while (from < all.size()) {
        const std::size_t end = std::min(all.find_first_of(kWordEnds, from), all.size());
        AppendMaskedWord(all.substr(from, end - from), out);
        if (end == all.size()) break;
        out.push_back(all[end]);
        from = end + 1;
    }
    return out;
}

} // namespace Varno::Common::DebugTools
