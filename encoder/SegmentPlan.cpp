/*
 * Finds the cheapest way to split a text into mode segments and writes the result as bits.
 * MakePlanText turns the text into one record per character, holding its value in each mode;
 * OptimalPlan searches over those records for one version group and walks back through the stored
 * predecessors to recover the segments; WritePlan emits them. A plan refers to characters by
 * index, so WritePlan needs the very TPlanText the plan was made from, and a version of the group
 * it was planned for. The search ignores the limit of the count fields, which SegmentBits checks
 * afterwards on the finished segments.
 */
#include "encoder/SegmentPlan.h"

#include <array>

#include "encoder/AlphanumericTable.h"
#include "encoder/ModeChoice.h"
#include "encoder/ShiftJis.h"

namespace Varno::Common::QRCode::Fast {
namespace {

constexpr int32_t kEciBits = 12; // 0111 and assignment 26 in 8 bits
constexpr uint32_t kUtf8Assignment = 26;

void PutUtf8(char32_t c, TPlanChar& out) noexcept {
    if (c < 0x80) {
        out.Bytes[0] = static_cast<uint8_t>(c);
        out.ByteCount = 1;
    } else if (c < 0x800) {
        // The shift binds tighter than the OR. U+00E9 gives 0xC0 | 3 = 0xC3 here and 0x80 | 0x29 =
        // 0xA9 below.
        out.Bytes[0] = static_cast<uint8_t>(0xC0 | c >> 6);
        out.Bytes[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        out.ByteCount = 2;
    } else if (c < 0x10000) {
        out.Bytes[0] = static_cast<uint8_t>(0xE0 | c >> 12);
        out.Bytes[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out.Bytes[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        out.ByteCount = 3;
    } else {
        out.Bytes[0] = static_cast<uint8_t>(0xF0 | c >> 18);
        out.Bytes[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        out.Bytes[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out.Bytes[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        out.ByteCount = 4;
    }
}

TPlanChar CharOf(char32_t c, bool utf8, bool kanji) {
    TPlanChar p;
    // The range test must come before the casts to char16_t: U+10030 would be cut to 0x0030 and
    // pass for the digit 0. The Kanji test below guards its cast the same way.
    if (c < 0x80) {
        p.Digit = IsDigit(static_cast<char16_t>(c)) ? static_cast<int8_t>(c - U'0') : int8_t{-1};
        p.Alphanumeric = static_cast<int8_t>(Detail::AlphanumericValueOf(static_cast<char16_t>(c)));
    }
    if (kanji && c < 0x10000) p.Kanji = static_cast<int16_t>(KanjiValue(static_cast<char16_t>(c)));
    // Without UTF-8 a character above U+00FF keeps ByteCount 0, which marks it as impossible in
    // byte mode.
    if (utf8)
        PutUtf8(c, p);
    else if (c <= 0xFF) {
        p.Bytes[0] = static_cast<uint8_t>(c);
        p.ByteCount = 1;
    }
    return p;
}

// States of the open segment: numeric with 0, 1, 2 digits beyond whole
// groups, alphanumeric with 0, 1, byte, Kanji; the same seven again once the
// ECI header is paid.
constexpr int32_t kModes = 7;
// A state is paid * kModes + mode state, so 5 is an open byte segment with no ECI header paid and
// 12 is the same segment with it paid.
constexpr int32_t kStates = 2 * kModes;
constexpr int32_t kNumeric0 = 0, kAlpha0 = 3, kByte = 5, kKanji = 6;

// The remainder drops the paid half: state 11 becomes 4, an alphanumeric segment with one
// character beyond its pairs.
constexpr TMode ModeOfState(int32_t s) noexcept {
    const int32_t m = s % kModes;
    return m < kAlpha0 ? qmNumeric : m < kByte ? qmAlphanumeric : m == kByte ? qmByte : qmKanji;
}

int64_t HeaderBits(TMode mode, int32_t group) noexcept { return 4 + CountFieldWidth(mode, FirstVersionOfGroup(group)); }

} // namespace

TPlanText MakePlanText(std::u16string_view text, TQRCodeEncoding encoding, bool eci) {
    TPlanText out;
    bool utf8 = false, bom = false;
    switch (encoding) {
    case qrNumeric:
    case qrAlphanumeric:
        for (char16_t c : text) {
            TPlanChar p = CharOf(c, false, false);
            // CharOf gave a byte form to what fits one byte; clearing it keeps the planner from
            // opening a byte segment under these two encodings.
            p.ByteCount = 0;
            // Under qrNumeric a letter loses its alphanumeric value and so fails the test below,
            // while a digit keeps its own and passes.
            if (encoding == qrNumeric) p.Alphanumeric = p.Digit < 0 ? int8_t{-1} : p.Alphanumeric;
            if (p.Alphanumeric >= 0) out.Chars.push_back(p);
        }
        return out;
    case qrISO88591: break;
    case qrUTF8NoBOM: utf8 = true; break;
    case qrUTF8BOM: utf8 = bom = true; break;
    case qrAuto: {
        // Surrogates lie above 0xFF too, so a text with characters beyond the BMP also ends up as
        // UTF-8.
        bool wide = text.empty();
        for (char16_t c : text) wide = wide || c > 0xFF;
        utf8 = bom = wide;
        break;
    }
    default: return out; // byte mode without characters
    }
    out.Eci = utf8 && eci;
    if (bom && !out.Eci) {
        // The mark keeps its other values at -1, so only byte mode can take it.
        TPlanChar mark;
        PutUtf8(0xFEFF, mark);
        out.Chars.push_back(mark);
    }
    out.Chars.reserve(out.Chars.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test must precede the look at text[i + 1]. The sum below also steps i past
        // the low half, so a pair yields one record: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // a lone surrogate, as the UTF-8 conversion writes it
        // Kanji segments only behind the ECI header: without it a reader has
        // only the BOM to tell UTF-8 bytes from Kanji's Shift JIS, and misreads
        // the mixture (zbar takes it all for ISO-8859-1).
        TPlanChar p = CharOf(c, utf8, out.Eci);
        // UTF-8 that only the BOM marks stays one byte segment: readers take
        // it apart once other segments follow (zbar repeats or garbles it).
        if (bom && !out.Eci) p.Digit = p.Alphanumeric = -1;
        if (p.ByteCount > 0) out.Chars.push_back(p); // ISO-8859-1 drops what it cannot carry
    }
    return out;
}

TSegmentPlan OptimalPlan(const TPlanText& text, int32_t group) {
    const size_t n = text.Chars.size();
    // Indexed by state, but filled just for the four states that name a mode's start; the zeros
    // are placeholders that the search does not read.
    const int64_t header[kModes] = {HeaderBits(qmNumeric, group),      0, 0,
                                    HeaderBits(qmAlphanumeric, group), 0, HeaderBits(qmByte, group),
                                    HeaderBits(qmKanji, group)};
    const int32_t paidFlags = text.Eci ? 2 : 1; // without ECI the paid half stays unused
    // cost[i][s]: fewest bits of characters 0 .. i-1 ending in state s;
    // from[i][s]: the state before, with bit 7 set where a segment starts.
    std::vector<std::array<int64_t, kStates>> cost(n + 1);
    std::vector<std::array<uint8_t, kStates>> from(n + 1);
    cost[0].fill(kNoFit);
    cost[0][0] = 0; // nothing written, nothing paid; state 0 stands for "no segment yet"
    for (size_t i = 0; i < n; ++i) {
        const TPlanChar& c = text.Chars[i];
        const std::array<int64_t, kStates>& now = cost[i];
        std::array<int64_t, kStates>& next = cost[i + 1];
        std::array<uint8_t, kStates>& back = from[i + 1];
        next.fill(kNoFit);
        const auto offer = [&](int32_t to, int32_t fromState, int64_t bits, uint8_t starts) {
            // An unreachable state costs kNoFit or more once bits are added, so it fails this test
            // against the kNoFit that next was filled with. kNoFit is a quarter of the int64_t
            // range, which leaves room for those additions. On a tie the earlier offer stays.
            if (bits < next[to]) {
                next[to] = bits;
                back[to] = static_cast<uint8_t>(fromState | starts);
            }
        };
        const bool digit = c.Digit >= 0, alpha = c.Alphanumeric >= 0, byte = c.ByteCount > 0, kanji = c.Kanji >= 0;
        const int64_t byteBits = 8 * c.ByteCount;
        for (int32_t paid = 0; paid < paidFlags; ++paid) {
            const int32_t o = paid * kModes;
            // Before the first character state 0 means that no segment is open; extending it would
            // let a digit in without paying for a header.
            if (i > 0) { // the open segment takes the character
                if (digit) {
                    // Digits of a group cost 4, 3 and 3 bits, so the running sum is exact after
                    // each one: 4, 7, 10. Alphanumeric pairs work alike with 6 and 5, giving 6 and
                    // 11.
                    offer(o + 1, o + 0, now[o + 0] + 4, 0);
                    offer(o + 2, o + 1, now[o + 1] + 3, 0);
                    offer(o + 0, o + 2, now[o + 2] + 3, 0);
                }
                if (alpha) {
                    offer(o + 4, o + 3, now[o + 3] + 6, 0);
                    offer(o + 3, o + 4, now[o + 4] + 5, 0);
                }
                if (byte) offer(o + kByte, o + kByte, now[o + kByte] + byteBits, 0);
                if (kanji) offer(o + kKanji, o + kKanji, now[o + kKanji] + 13, 0);
            }
            // Or a segment starts here, after the cheapest state of this paid flag.
            int32_t best = o;
            // One minimum is enough for all new segments, because their cost does not depend on
            // the mode or fill of the segment they close.
            for (int32_t s = o + 1; s < o + kModes; ++s)
                if (now[s] < now[best]) best = s;
            const int64_t before = now[best];
            if (before >= kNoFit) continue;
            if (digit) offer(o + 1, best, before + header[kNumeric0] + 4, 0x80);
            if (alpha) offer(o + 4, best, before + header[kAlpha0] + 6, 0x80);
            if (kanji) offer(o + kKanji, best, before + header[kKanji] + 13, 0x80);
            if (byte) {
                // The first byte segment under ECI moves the path to the paid half and adds the 12
                // header bits once; later byte segments start from that half and pay no more.
                // WritePlan puts the header ahead of all segments, which costs the same.
                const bool payEci = text.Eci && paid == 0;
                offer((payEci ? kModes : o) + kByte, best, before + header[kByte] + byteBits + (payEci ? kEciBits : 0),
                      0x80);
            }
        }
    }
    TSegmentPlan plan;
    int32_t s = 0;
    for (int32_t t = 1; t < kStates; ++t)
        if (cost[n][t] < cost[n][s]) s = t;
    // Read before the walk below changes s. A text of digits alone ends in the unpaid half and
    // gets no ECI header, even when text.Eci is set.
    plan.Eci = s >= kModes;
    plan.SearchBits = cost[n][s];
    // Walk back: each step adds character i-1 to the segment it belongs to.
    std::vector<TPlannedSegment> reversed;
    bool open = false;
    for (size_t i = n; i > 0; --i) {
        // s is the state after character i-1; its entry holds the state before that character and
        // the start flag.
        const uint8_t f = from[i][s];
        if (!open) {
            reversed.push_back({ModeOfState(s), 0, 0, 0});
            open = true;
        }
        TPlannedSegment& seg = reversed.back();
        // Overwritten at each step back, so it ends at the segment's lowest index.
        seg.First = static_cast<int32_t>(i - 1);
        ++seg.Length;
        // Length and Count part ways in byte mode: U+00E9 as UTF-8 adds 1 to Length and 2 to
        // Count.
        seg.Count += seg.Mode == qmByte ? text.Chars[i - 1].ByteCount : 1;
        // The flag marks the segment's first character, so the next one back belongs to an earlier
        // segment. States stay below 14 and leave bit 7 free.
        if (f & 0x80) open = false;
        s = f & 0x7F;
    }
    plan.Segments.assign(reversed.rbegin(), reversed.rend());
    plan.Bits = SegmentBits(plan.Segments, plan.Eci, group);
    return plan;
}

// Prices the segments in closed form, agreeing with the step costs of the search: 8 digits take 10
// * 2 + 7 = 27 data bits.
int64_t SegmentBits(const std::vector<TPlannedSegment>& segments, bool eci, int32_t group) {
    int64_t bits = eci ? kEciBits : 0;
    for (const TPlannedSegment& seg : segments) {
        const int32_t width = CountFieldWidth(seg.Mode, FirstVersionOfGroup(group));
        // A field of width bits holds at most 2^width - 1, so with 8 bits a count of 255 passes
        // and 256 gives kNoFit.
        if (seg.Count >= (int64_t{1} << width)) return kNoFit;
        const int64_t k = seg.Length;
        bits += 4 + width;
        switch (seg.Mode) {
        case qmNumeric: bits += 10 * (k / 3) + (k % 3 == 2 ? 7 : k % 3 == 1 ? 4 : 0); break;
        case qmAlphanumeric: bits += 11 * (k / 2) + 6 * (k % 2); break;
        case qmKanji: bits += 13 * k; break;
        default: bits += 8 * seg.Count; break;
        }
    }
    return bits;
}

// Expects a plan whose Bits is not kNoFit, since the counts are written without a further check of
// their range.
void WritePlan(const TPlanText& text, const TSegmentPlan& plan, int32_t version, TCodewordWriter& w) {
    if (plan.Eci) {
        w.Put(static_cast<uint32_t>(ModeIndicator(qmECI)), 4);
        w.Put(kUtf8Assignment, 8);
    }
    for (const TPlannedSegment& seg : plan.Segments) {
        w.Put(static_cast<uint32_t>(ModeIndicator(seg.Mode)), 4);
        w.Put(static_cast<uint32_t>(seg.Count), CountFieldWidth(seg.Mode, version));
        const TPlanChar* c = text.Chars.data() + seg.First;
        const int32_t k = seg.Length;
        switch (seg.Mode) {
        case qmNumeric: {
            int32_t i = 0;
            // Three digits become one number below 1000 in 10 bits. Of 8 digits, two groups go out
            // here and the last two follow in 7 bits.
            for (; i + 3 <= k; i += 3)
                w.Put(static_cast<uint32_t>(100 * c[i].Digit + 10 * c[i + 1].Digit + c[i + 2].Digit), 10);
            if (k - i == 2) w.Put(static_cast<uint32_t>(10 * c[i].Digit + c[i + 1].Digit), 7);
            if (k - i == 1) w.Put(static_cast<uint32_t>(c[i].Digit), 4);
            break;
        }
        case qmAlphanumeric: {
            int32_t i = 0;
            // A pair is a two-digit number in base 45: values 10 and 11 give 461, and the largest,
            // 44 and 44, gives 2024, which fits 11 bits.
            for (; i + 2 <= k; i += 2) w.Put(static_cast<uint32_t>(45 * c[i].Alphanumeric + c[i + 1].Alphanumeric), 11);
            if (i < k) w.Put(static_cast<uint32_t>(c[i].Alphanumeric), 6);
            break;
        }
        case qmKanji:
            for (int32_t i = 0; i < k; ++i) w.Put(static_cast<uint32_t>(c[i].Kanji), 13);
            break;
        default:
            for (int32_t i = 0; i < k; ++i)
                for (int32_t b = 0; b < c[i].ByteCount; ++b) w.Put(c[i].Bytes[b], 8);
            break;
        }
    }
}

} // namespace Varno::Common::QRCode::Fast
