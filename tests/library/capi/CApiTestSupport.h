#pragma once
// A generator that is freed with its scope, and its grid as a vector, for the
// C API tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tessera.h"

namespace CApiTest {

struct TGenerator {
    tessera_generator* G = tessera_generator_new();
    TGenerator() = default;
    TGenerator(const TGenerator&) = delete;
    TGenerator& operator=(const TGenerator&) = delete;
    ~TGenerator() { tessera_generator_free(G); }
    operator tessera_generator*() const { return G; }
};

// The grid of the generator's settings, row-major, 1 = dark; side: its rows.
inline std::vector<uint8_t> Matrix(tessera_generator* g, int32_t* side = nullptr) {
    int32_t rows = 0, columns = 0;
    uint8_t* cells = nullptr;
    EXPECT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_OK) << tessera_error_description();
    std::vector<uint8_t> out(cells, cells + static_cast<size_t>(rows) * static_cast<size_t>(columns));
    tessera_free(cells);
    if (side) *side = rows;
    return out;
}

} // namespace CApiTest

namespace CApiTest {

// A picture the generator saved, in memory.
inline size_t AppendBytes(void* context, const void* data, size_t count) {
    auto& out = *static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + count);
    return count;
}
inline std::vector<uint8_t> SavedPicture(tessera_generator* g,
                                         int32_t (*save)(tessera_generator*, const tessera_stream*)) {
    std::vector<uint8_t> out;
    const tessera_stream stream{&out, &AppendBytes, nullptr, nullptr};
    EXPECT_EQ(save(g, &stream), TESSERA_OK) << tessera_error_description();
    return out;
}

// A decode result that is freed with its scope.
struct TDecoded {
    tessera_decode_result* R = nullptr;
    TDecoded() = default;
    TDecoded(const TDecoded&) = delete;
    TDecoded& operator=(const TDecoded&) = delete;
    ~TDecoded() { tessera_decode_result_free(R); }
    tessera_decode_result** Out() { return &R; }
    const tessera_decode_result* operator->() const { return R; }
};

} // namespace CApiTest
