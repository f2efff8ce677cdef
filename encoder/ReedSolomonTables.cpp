/*
 * Computes Reed-Solomon check bytes by pushing the data through a shift register packed into
 * 64-bit words, with one table row XORed in per data byte. ComputeErrorCorrection fetches the
 * feedback table of the requested degree, built on first request, runs the loop that fits its word
 * count and unpacks the register into bytes.
 */
#include "encoder/ReedSolomonTables.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "encoder/GaloisTables.h"

namespace Varno::Common::QRCode::Fast {
namespace {

constexpr int32_t MaxDegree = 255;

// Row f holds f * g[1 .. d] (g monic, highest degree first), packed into
// 64-bit words with coefficient 8w + k in bits 8k .. 8k + 7 of word w, so
// that the register shifts by whole bytes with word operations.
struct TFeedbackTable {
    int32_t Degree = 0;
    int32_t Words = 0;
    std::vector<uint64_t> Rows; // 256 * Words
};

std::unique_ptr<TFeedbackTable> BuildFeedbackTable(int32_t degree) {
    // Generator (x + alpha^0)(x + alpha^1) ... (x + alpha^(degree - 1)), highest degree first.
    std::vector<uint8_t> g{1};
    for (int32_t d = 0; d < degree; ++d) {
        std::vector<uint8_t> next(g.size() + 1, 0);
        const uint8_t root = QRField.Exp[d];
        for (size_t i = 0; i < g.size(); ++i) {
            // Multiplies g by (x + root): the x term keeps each coefficient's index, the root term
            // lands one place later. For degree 2, {1} becomes {1, 1} with root 1, then {1, 3, 2}
            // with root 2.
            next[i] ^= g[i];
            next[i + 1] ^= GFMultiply(g[i], root);
        }
        g.swap(next);
    }
    auto table = std::make_unique<TFeedbackTable>();
    table->Degree = degree;
    table->Words = (degree + 7) / 8;
    table->Rows.assign(static_cast<size_t>(256 * table->Words), 0);
    for (int32_t f = 0; f < 256; ++f) {
        uint64_t* row = &table->Rows[static_cast<size_t>(f * table->Words)];
        for (int32_t k = 0; k < degree; ++k) {
            // g[0] is 1 and has no slot: its product is f itself, which cancels the byte being
            // shifted out.
            const uint64_t product = GFMultiply(static_cast<uint8_t>(f), g[static_cast<size_t>(k) + 1]);
            row[k / 8] |= product << (8 * (k % 8));
        }
    }
    return table;
}

const TFeedbackTable& FeedbackTable(int32_t degree) {
    static std::array<std::once_flag, MaxDegree + 1> once;
    static std::array<std::unique_ptr<TFeedbackTable>, MaxDegree + 1> tables;
    // One flag per degree, so a first use blocks only callers of the same degree. If building
    // throws, the flag stays unset and the next call tries again.
    std::call_once(once[static_cast<size_t>(degree)],
                   [degree] { tables[static_cast<size_t>(degree)] = BuildFeedbackTable(degree); });
    return *tables[static_cast<size_t>(degree)];
}

// W must equal t.Words, because it is also the stride between table rows.
template <int32_t W>
void RunRegister(const TFeedbackTable& t, const uint8_t* data, int32_t n, uint64_t* r) {
    const uint64_t* rows = t.Rows.data();
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t f = static_cast<uint32_t>((r[0] & 0xFF) ^ data[i]);
        const uint64_t* row = rows + f * W;
        // Ascending order matters: r[w + 1] must still be unshifted when its low byte moves into
        // the top of r[w].
        for (int32_t w = 0; w < W - 1; ++w) r[w] = ((r[w] >> 8) | (r[w + 1] << 56)) ^ row[w];
        r[W - 1] = (r[W - 1] >> 8) ^ row[W - 1];
    }
}

void RunRegisterAnyWidth(const TFeedbackTable& t, const uint8_t* data, int32_t n, uint64_t* r) {
    const int32_t words = t.Words;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t f = static_cast<uint32_t>((r[0] & 0xFF) ^ data[i]);
        const uint64_t* row = t.Rows.data() + f * static_cast<uint32_t>(words);
        for (int32_t w = 0; w < words - 1; ++w) r[w] = ((r[w] >> 8) | (r[w + 1] << 56)) ^ row[w];
        r[words - 1] = (r[words - 1] >> 8) ^ row[words - 1];
    }
}

} // namespace

void ComputeErrorCorrection(const uint8_t* data, int32_t n, int32_t ecBytes, uint8_t* ec) {
    // Guards the table index; outside 1 .. 255 ec is left unwritten.
    if (ecBytes <= 0 || ecBytes > MaxDegree) return;
    const TFeedbackTable& t = FeedbackTable(ecBytes);
    // 32 words hold the largest degree, (255 + 7) / 8 = 32. With n = 0 the zero register comes out
    // as zero codewords.
    uint64_t r[32] = {};
    switch (t.Words) {
    case 1: RunRegister<1>(t, data, n, r); break;
    case 2: RunRegister<2>(t, data, n, r); break;
    case 3: RunRegister<3>(t, data, n, r); break;
    case 4: RunRegister<4>(t, data, n, r); break;
    default: RunRegisterAnyWidth(t, data, n, r); break;
    }
    for (int32_t k = 0; k < ecBytes; ++k) ec[k] = static_cast<uint8_t>(r[k / 8] >> (8 * (k % 8)));
}

} // namespace Varno::Common::QRCode::Fast
