#pragma once
// A generator that is freed with its scope, for the C API tests.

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

} // namespace CApiTest
