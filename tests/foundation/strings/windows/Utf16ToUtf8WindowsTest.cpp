// Byte mode under the UTF-8 encodings writes what WideCharToMultiByte makes on
// Windows and what the portable conversion makes elsewhere; pictures are only
// the same on both targets if the two agree. Run under Wine or Windows: one
// line per check, then "OK" when every check passed; the exit code is the
// number of failures.

#include <windows.h>

#include <cstdio>
#include <random>
#include <string>

#include "encoder/platform/WideToUtf8.h"

using Varno::Common::QRCode::Platform::PortableWideToUtf8;
using Varno::Common::QRCode::Platform::WideToUtf8;

namespace {

int gFailures = 0;

void Check(const char* name, bool ok, const std::string& detail = std::string()) {
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name, detail.empty() ? "" : ": ", detail.c_str());
    if (!ok) ++gFailures;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char digits[4];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        out += digits;
    }
    return out;
}

// Known texts: plain, two- and three-byte forms, a pair, lone surrogates.
void KnownTexts() {
    struct TCase {
        const char* Name;
        std::u16string Text;
        std::string Utf8;
    };
    const TCase cases[] = {
        {"ASCII", u"HELLO", "HELLO"},
        {"e acute", u"\u00E9", "\xC3\xA9"},
        {"euro sign", u"Ab\u20AC", "Ab\xE2\x82\xAC"},
        {"surrogate pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", std::u16string(1, u'\xD800') + u"x", "\xEF\xBF\xBDx"},
        {"lone low surrogate", std::u16string(1, u'\xDC00'), "\xEF\xBF\xBD"},
        {"pair in the wrong order", std::u16string{u'\xDC00', u'\xD800'}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const TCase& c : cases) {
        const std::string system = WideToUtf8(c.Text);
        Check(c.Name, system == c.Utf8 && PortableWideToUtf8(c.Text) == c.Utf8, Hex(system));
    }
}

// Random texts drawn mostly from the awkward ranges, with a fixed seed.
void RandomTexts() {
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> kind(0, 4);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    int mismatches = 0;
    std::string first;
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        for (int i = length(random); i > 0; --i) {
            switch (kind(random)) {
            case 0: text.push_back(static_cast<char16_t>(0x20 + unit(random) % 0x5F)); break;
            case 1: text.push_back(static_cast<char16_t>(0xD800 + unit(random) % 0x400)); break;
            case 2: text.push_back(static_cast<char16_t>(0xDC00 + unit(random) % 0x400)); break;
            default: text.push_back(static_cast<char16_t>(unit(random))); break;
            }
        }
        const std::string system = WideToUtf8(text);
        if (system != PortableWideToUtf8(text)) {
            if (mismatches++ == 0) first = Hex(system) + "/ " + Hex(PortableWideToUtf8(text));
        }
    }
    Check("20,000 random texts convert alike", mismatches == 0, first);
}

} // namespace

int wmain() {
    try {
        KnownTexts();
        RandomTexts();
    } catch (const std::exception& e) {
        Check("no exception", false, e.what());
    }
    if (gFailures == 0) std::printf("OK\n");
    return gFailures;
}
