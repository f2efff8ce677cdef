// TEncoder::EncodeText: the whole encoding of one text. It produces what
// the steps of TEncoder (encoder/Encoder*.cpp) produce in sequence (mode,
// segment, two-pass version choice, padding, blocks, interleaving, mask choice
// and final matrix) with code of its own: a mode choice in one pass, the
// segment written straight into codeword bytes, the Reed-Solomon shift
// register, and the bit-parallel mask trials on cached layouts.

#include <cstring>
#include <string>

#include "encoder/AlphanumericTable.h"
#include "encoder/Encoder.h"
#include "encoder/QRCodeError.h"
#include "encoder/VersionTable.h"
#include "encoder/CodewordAssembly.h"
#include "encoder/ReedSolomonTables.h"
#include "encoder/SymbolBuilder.h"
#include "foundation/core/Raise.h"
#include "foundation/strings/Utf16.h"

namespace Varno::Common::QRCode {
namespace {

// Most significant bit first into zeroed bytes.
class TCodewordWriter {
public:
    explicit TCodewordWriter(uint8_t* out) : FOut(out) {}
    void Put(uint32_t value, int32_t bits) noexcept {
        FAcc = (FAcc << bits) | value;
        FAccBits += bits;
        while (FAccBits >= 8) {
            FAccBits -= 8;
            FOut[FByte++] = static_cast<uint8_t>(FAcc >> FAccBits);
        }
    }
    // Zero bits: the bytes are zero already.
    void Skip(int32_t bits) noexcept { Put(0, bits); }
    int64_t Size() const noexcept { return 8 * static_cast<int64_t>(FByte) + FAccBits; }
    void Flush() noexcept {
        if (FAccBits > 0) Put(0, 8 - FAccBits);
    }

private:
    uint8_t* FOut;
    uint64_t FAcc = 0;
    int32_t FAccBits = 0;
    int32_t FByte = 0;
};

// The data segment before any version is known: what it holds and how long it is.
struct TSegment {
    TMode Mode = qmByte;
    int64_t Count = 0; // characters (numeric, alphanumeric) or bytes
    int64_t DataBits = 0;
    std::string Bytes; // byte mode only
};

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// UTF-8 length of the text, by the rules of the conversion (a pair: 4 bytes, a lone surrogate: 3).
int64_t Utf8Length(std::u16string_view text) noexcept {
    int64_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

// maxBytes: the most bytes any version holds; a longer byte segment is only
// counted (for the error), never converted, however long the text.
TSegment MakeSegment(std::u16string_view text, TMode mode, TQRCodeEncoding encoding, int64_t maxBytes) {
    TSegment s;
    s.Mode = mode;
    if (mode == qmNumeric) {
        for (char16_t c : text) s.Count += IsDigit(c);
        s.DataBits = 10 * (s.Count / 3) + (s.Count % 3 == 2 ? 7 : s.Count % 3 == 1 ? 4 : 0);
        return s;
    }
    if (mode == qmAlphanumeric) {
        for (char16_t c : text) s.Count += Detail::AlphanumericValueOf(c) >= 0;
        s.DataBits = 11 * (s.Count / 2) + 6 * (s.Count % 2);
        return s;
    }
    if (encoding == qrISO88591) {
        for (char16_t c : text) s.Count += c <= 0xFF;
        if (s.Count <= maxBytes) {
            s.Bytes.reserve(static_cast<size_t>(s.Count));
            for (char16_t c : text)
                if (c <= 0xFF) s.Bytes.push_back(static_cast<char>(c));
        }
    } else if (encoding == qrUTF8NoBOM || encoding == qrUTF8BOM) {
        const bool bom = encoding == qrUTF8BOM;
        s.Count = Utf8Length(text) + (bom ? 3 : 0);
        if (s.Count <= maxBytes) {
            s.Bytes = (bom ? std::string("\xEF\xBB\xBF") : std::string()) + Strings::Utf16ToUtf8(text);
            s.Count = static_cast<int64_t>(s.Bytes.size());
        }
    }
    s.DataBits = 8 * s.Count;
    return s;
}

void WriteData(std::u16string_view text, const TSegment& s, TCodewordWriter& w) {
    if (s.Mode == qmNumeric) {
        uint32_t group = 0;
        int32_t n = 0;
        for (char16_t c : text) {
            if (!IsDigit(c)) continue;
            group = group * 10 + (c - u'0');
            if (++n == 3) {
                w.Put(group, 10);
                group = 0;
                n = 0;
            }
        }
        if (n == 2)
            w.Put(group, 7);
        else if (n == 1)
            w.Put(group, 4);
    } else if (s.Mode == qmAlphanumeric) {
        int32_t first = -1;
        for (char16_t c : text) {
            const int32_t v = Detail::AlphanumericValueOf(c);
            if (v < 0) continue;
            if (first < 0) {
                first = v;
            } else {
                w.Put(static_cast<uint32_t>(first * 45 + v), 11);
                first = -1;
            }
        }
        if (first >= 0) w.Put(static_cast<uint32_t>(first), 6);
    } else {
        for (char b : s.Bytes) w.Put(static_cast<uint8_t>(b), 8);
    }
}

// Smallest version whose data capacity holds the bits; 0 when none does.
int32_t SmallestVersion(int64_t bits, int32_t levelOrdinal) noexcept {
    const int64_t bytes = (bits + 7) / 8;
    for (int32_t v = 1; v <= 40; ++v)
        if (Detail::BlockLayout(v, levelOrdinal).DataCodewords >= bytes) return v;
    return 0;
}

// The most characters (or bytes) of the mode that version 40 holds at the level.
int64_t LargestCount(TMode mode, int32_t levelOrdinal) noexcept {
    const int64_t room =
        8 * static_cast<int64_t>(Detail::BlockLayout(40, levelOrdinal).DataCodewords) - 4 - CountFieldWidth(mode, 40);
    if (mode == qmNumeric) return 3 * (room / 10) + (room % 10 >= 7 ? 2 : room % 10 >= 4 ? 1 : 0);
    if (mode == qmAlphanumeric) return 2 * (room / 11) + (room % 11 >= 6 ? 1 : 0);
    return room / 8;
}

[[noreturn]] void RaiseTooLong(const TSegment& s, int32_t levelOrdinal) {
    const char* unit = s.Mode == qmNumeric ? "digits" : s.Mode == qmAlphanumeric ? "characters" : "bytes";
    const char* mode = s.Mode == qmNumeric ? "numeric" : s.Mode == qmAlphanumeric ? "alphanumeric" : "byte";
    Raise(EQRCodeError("The text does not fit any QR code version: " + std::to_string(s.Count) + " " + unit + " in " +
                       mode + " mode, at most " + std::to_string(LargestCount(s.Mode, levelOrdinal)) + " fit."));
}

} // namespace

namespace Fast {

TMode ChooseMode(std::u16string_view text, TQRCodeEncoding& encoding) noexcept {
    switch (encoding) {
    case qrNumeric: return qmNumeric;
    case qrAlphanumeric: return qmAlphanumeric;
    case qrAuto: break;
    default: return qmByte;
    }
    // The narrowest class that holds every character: 0 digits, 1 alphanumeric,
    // 2 up to U+00FF, 3 beyond (and the empty text, which carries a BOM).
    int32_t widest = text.empty() ? 3 : 0;
    for (char16_t c : text) {
        const int32_t kind = c > 0xFF ? 3 : IsDigit(c) ? 0 : Detail::AlphanumericValueOf(c) >= 0 ? 1 : 2;
        if (kind > widest) widest = kind;
        if (widest == 3) break;
    }
    switch (widest) {
    case 0: return qmNumeric;
    case 1: return qmAlphanumeric;
    case 2: encoding = qrISO88591; return qmByte;
    default: encoding = qrUTF8BOM; return qmByte;
    }
}

void AssembleCodewords(std::u16string_view text, TQRCodeEncoding encoding, int32_t ordinal, TCodewordStream& out) {
    const TMode mode = ChooseMode(text, encoding);
    const TSegment segment = MakeSegment(text, mode, encoding, LargestCount(qmByte, ordinal));

    // Two passes: the count field's width depends on the version it helps to choose.
    const int32_t provisional = SmallestVersion(4 + CountFieldWidth(mode, 1) + segment.DataBits, ordinal);
    if (provisional == 0) RaiseTooLong(segment, ordinal);
    const int32_t version = SmallestVersion(4 + CountFieldWidth(mode, provisional) + segment.DataBits, ordinal);
    if (version == 0) RaiseTooLong(segment, ordinal);

    const Detail::TBlockLayout blocks = Detail::BlockLayout(version, ordinal);
    const int32_t numTotal = blocks.TotalCodewords;
    const int32_t numData = blocks.DataCodewords;
    out.Mode = mode;
    out.Version = version;
    out.NumDataBytes = numData;
    out.NumTotalBytes = numTotal;

    // Header, count, data, terminator, byte alignment and pad codewords.
    uint8_t* data = out.Data;
    std::memset(data, 0, static_cast<size_t>(numData));
    TCodewordWriter writer(data);
    writer.Put(static_cast<uint32_t>(ModeIndicator(mode)), 4);
    writer.Put(static_cast<uint32_t>(segment.Count), CountFieldWidth(mode, version));
    WriteData(text, segment, writer);
    const int64_t capacity = 8 * static_cast<int64_t>(numData);
    const int64_t terminator = capacity - writer.Size() < 4 ? capacity - writer.Size() : 4;
    writer.Skip(static_cast<int32_t>(terminator));
    writer.Flush();
    for (int32_t i = static_cast<int32_t>(writer.Size() / 8), k = 0; i < numData; ++i, ++k)
        data[i] = k % 2 == 0 ? 0xEC : 0x11;

    // Blocks from the totals alone (the shorter blocks first), then the interleaved stream.
    const int32_t numBlocks = blocks.NumBlocks;
    const int32_t group2 = numTotal % numBlocks;
    const int32_t group1 = numBlocks - group2;
    const int32_t data1 = numData / numBlocks;
    const int32_t ecBytes = numTotal / numBlocks - data1;
    uint8_t* stream = out.Stream;
    uint8_t ec[255];
    int32_t offset = 0;
    for (int32_t b = 0; b < numBlocks; ++b) {
        const int32_t d = b < group1 ? data1 : data1 + 1;
        for (int32_t k = 0; k < data1; ++k) stream[k * numBlocks + b] = data[offset + k];
        if (d > data1) stream[data1 * numBlocks + (b - group1)] = data[offset + data1];
        ComputeErrorCorrection(data + offset, d, ecBytes, ec);
        for (int32_t k = 0; k < ecBytes; ++k) stream[numData + k * numBlocks + b] = ec[k];
        offset += d;
    }
}

} // namespace Fast

void TEncoder::EncodeText(std::u16string_view text, TQRCodeEncoding encoding, const TErrorCorrectionLevel& ecLevel,
                          TQRCode& output) {
    Fast::TCodewordStream codewords;
    Fast::AssembleCodewords(text, encoding, ecLevel.Ordinal(), codewords);
    const int32_t side = 17 + 4 * codewords.Version;
    auto matrix = std::make_unique<TByteMatrix>(side, side);
    const int32_t mask = Fast::BuildBestSymbol(codewords.Stream, codewords.Version, ecLevel.Bits(), *matrix);

    output.SetECLevel(ecLevel);
    output.SetMode(codewords.Mode);
    output.SetVersion(codewords.Version);
    output.SetMaskPattern(mask);
    output.SetMatrix(std::move(matrix));
}

} // namespace Varno::Common::QRCode
