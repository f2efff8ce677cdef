// CommonStrings::StringReplace: the result is assembled from a "Patterns"
// list of pieces (runs of the source and markers for the new pattern), so it
// is allocated once at its final length.

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/commonstrings/CommonStrings.h"
#include "foundation/structures/Structure.h"

namespace Varno::Common::Strings {

namespace {

// One 16-byte item of "Patterns": a run of characters, or none for the new pattern.
struct TPatternItem {
    const char16_t* Run;
    int32_t Count;
};
constexpr int32_t kPatternItemSize = 16;
static_assert(sizeof(TPatternItem) <= kPatternItemSize);

void AddRun(Structures::TStructure& patterns, const char16_t* run, std::size_t count, std::size_t& total) {
    // The count is 32-bit; a longer run is split over several items.
    do {
        const std::size_t piece = std::min<std::size_t>(count, std::numeric_limits<int32_t>::max());
        auto* item = static_cast<TPatternItem*>(patterns.Insert(-1));
        item->Run = run;
        item->Count = static_cast<int32_t>(piece);
        run += piece;
        count -= piece;
        total += piece;
    } while (count > 0);
}

} // namespace

std::u16string CommonStrings::StringReplace(std::u16string_view s, std::u16string_view oldPattern,
                                            std::u16string_view newPattern, TReplaceFlags flags) {
    const bool replaceAll = (flags & rfReplaceAll) != 0;
    // A pattern without case forms is found the same either way.
    const bool caseSensitive = (flags & rfIgnoreCase) == 0 && UpperCase(oldPattern) != LowerCase(oldPattern);
    const char16_t* const begin = s.data();
    const char16_t* const end = s.data() + s.size();

    if (oldPattern.size() == newPattern.size()) {
        std::u16string result(s);
        char16_t* const out = result.data();
        const char16_t* from = out;
        const char16_t* const outEnd = out + result.size();
        while (const char16_t* match = SearchStringBuf(from, outEnd - from, oldPattern, caseSensitive)) {
            char16_t* target = out + (match - out);
            if (!newPattern.empty()) std::memcpy(target, newPattern.data(), newPattern.size() * sizeof(char16_t));
            from = match + oldPattern.size();
            if (!replaceAll) break;
        }
        return result;
    }

    Structures::TStructure patterns(u"Patterns", kPatternItemSize);
    std::size_t total = 0;
    const char16_t* from = begin;
    bool matched = false;
    while (const char16_t* match = SearchStringBuf(from, end - from, oldPattern, caseSensitive)) {
        matched = true;
        if (match > from) AddRun(patterns, from, static_cast<std::size_t>(match - from), total);
        if (!newPattern.empty()) {
            auto* item = static_cast<TPatternItem*>(patterns.Insert(-1));
            item->Run = nullptr;
            item->Count = static_cast<int32_t>(newPattern.size());
            total += newPattern.size();
        }
        from = match + oldPattern.size();
        if (!replaceAll) break;
    }
    if (!matched) return std::u16string(s);
    if (from < end) AddRun(patterns, from, static_cast<std::size_t>(end - from), total);

    std::u16string result(total, u'\0');
    char16_t* out = result.data();
    for (int64_t i = 0; i < patterns.GetLength(); ++i) {
        const auto* item = static_cast<const TPatternItem*>(patterns.GetItem(i));
        const char16_t* source = item->Run != nullptr ? item->Run : newPattern.data();
        std::memcpy(out, source, static_cast<std::size_t>(item->Count) * sizeof(char16_t));
        out += item->Count;
    }
    return result;
}

} // namespace Varno::Common::Strings
