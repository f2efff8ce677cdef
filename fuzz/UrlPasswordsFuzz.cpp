// The masking of URL passwords in the process report's environment values,
// which come from outside. Checked: a text without '@' is left alone, the
// words stay where they were (the separators are untouched), every changed
// word keeps what stood before its password and from its '@' on, and masking
// twice changes nothing more.

#include "FuzzSupport.h"
#include "diagnostics/report/UrlPasswords.h"

#include <string>
#include <vector>

using Tessera::Fuzz::Require;
using Varno::Common::DebugTools::MaskUrlPasswords;

namespace {

constexpr const char* kWordEnds = " \t\r\n,;";

std::vector<std::string> Words(const std::string& text, std::string& separators) {
    std::vector<std::string> words(1);
    for (const char c : text) {
        if (std::string_view(kWordEnds).find(c) != std::string_view::npos) {
            separators.push_back(c);
            words.emplace_back();
        } else {
            words.back().push_back(c);
        }
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string masked = MaskUrlPasswords(text);
    if (text.find('@') == std::string::npos) Require(masked == text, "a text without '@' is left alone");
    Require(MaskUrlPasswords(masked) == masked, "masking twice changes nothing more");
    std::string before, after;
    const std::vector<std::string> original = Words(text, before), shown = Words(masked, after);
    Require(original.size() == shown.size() && before == after, "the words and their separators stay");
    for (size_t i = 0; i < original.size(); ++i) {
        if (original[i] == shown[i]) continue;
        const std::string& word = original[i];
        const std::string& result = shown[i];
        // Some "********" behind a ':' replaced what lay between that ':' and an '@'.
        bool explained = false;
        for (size_t mask = result.find("********"); mask != std::string::npos && !explained;
             mask = result.find("********", mask + 1)) {
            const std::string tail = result.substr(mask + 8);
            explained = mask > 0 && result[mask - 1] == ':' && !tail.empty() && tail[0] == '@' &&
                        word.compare(0, mask, result, 0, mask) == 0 && word.size() >= mask + tail.size() &&
                        word.compare(word.size() - tail.size(), tail.size(), tail) == 0;
        }
        Require(explained, "a changed word keeps what stood before its password and from its '@' on");
    }
    return 0;
}
