// CommonStrings::SearchStringBuf: the first match of a pattern in a buffer.

#include "foundation/commonstrings/CommonStrings.h"
#include "foundation/strings/PlatformText.h"

namespace Varno::Common::Strings {

namespace {

// The first of [from, end) that holds lower or upper; end when none does.
const char16_t* FindEither(const char16_t* from, const char16_t* end, char16_t lower, char16_t upper) {
    if (lower == upper) {
        for (; from < end; ++from)
            if (*from == lower) return from;
        return end;
    }
    for (; from < end; ++from)
        if (*from == lower || *from == upper) return from;
    return end;
}

} // namespace

const char16_t* CommonStrings::SearchStringBuf(const char16_t* buf, int64_t bufLen, std::u16string_view searchString,
                                               bool caseSensitive) {
    if (buf == nullptr || bufLen <= 0 || searchString.empty()) return nullptr;
    const auto length = static_cast<std::size_t>(bufLen);
    const std::size_t patternLength = searchString.size();
    if (length < patternLength) return nullptr;

    if (caseSensitive) {
        // The earliest candidate that compares equal is the earliest match.
        const std::size_t found = std::u16string_view(buf, length).find(searchString);
        return found == std::u16string_view::npos ? nullptr : buf + found;
    }

    const char16_t last = searchString.back();
    const char16_t lower = PlatformText::LowerCaseChar(last);
    const char16_t upper = PlatformText::UpperCaseChar(last);
    const char16_t* const end = buf + length;
    // Candidates are the positions, from patternLength - 1 on, that hold the
    // pattern's last character in either case.
    for (const char16_t* candidate = FindEither(buf + patternLength - 1, end, lower, upper); candidate < end;
         candidate = FindEither(candidate + 1, end, lower, upper)) {
        const char16_t* start = candidate - (patternLength - 1);
        if (patternLength == 1 || PlatformText::EqualIgnoreCase(start, searchString.data(), patternLength))
            return start;
    }
    return nullptr;
}

} // namespace Varno::Common::Strings
