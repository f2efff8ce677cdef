#include "foundation/crc32/CRC32.h"

#include <array>
#include <cstring>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/crc32/CRC32Fold.h"

namespace Varno::Common::CRC32 {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Eight tables for slicing-by-8: table 0 is the classic byte table; table k
// advances a byte that is followed by k more bytes, so eight input bytes are
// folded into the register with eight look-ups and no loop-carried shifts.
using TTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr TTables MakeTables() {
    TTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ kPolynomial : value >> 1;
        tables[0][i] = value;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k) tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}

constinit const TTables kTables = MakeTables();

// Below this many bytes the tables are faster than starting the fold.
constexpr std::size_t kFoldFrom = 128;

// The register (not inverted) after the bytes, eight at a time.
uint32_t TableUpdate(uint32_t value, const uint8_t* p, std::size_t length) noexcept {
    while (length >= 8) {
        const uint32_t low = Bytes::LoadLittle<uint32_t>(p) ^ value;
        const uint32_t high = Bytes::LoadLittle<uint32_t>(p + 4);
        value = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
                kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
                kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0) value = kTables[0][(value ^ *p++) & 0xFF] ^ (value >> 8);
    return value;
}

} // namespace

const uint32_t* CRC32Table() noexcept { return kTables[0].data(); }

uint32_t CRC32Update(uint32_t crc, const void* data, std::size_t length) noexcept {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t value = ~crc;
    if (length >= kFoldFrom && HasCarrylessMultiply()) {
        uint8_t folded[16];
        const std::size_t used = FoldBlocks(value, p, length, folded);
        value = TableUpdate(0, folded, sizeof folded);
        p += used;
        length -= used;
    }
    return ~TableUpdate(value, p, length);
}

} // namespace Varno::Common::CRC32
