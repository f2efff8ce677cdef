#pragma once
// What every fuzz target shares: the libFuzzer entry point, a check that stops
// the run in every build type (a fuzz finding must never depend on NDEBUG),
// and a reader that takes the parameters of a case from the front of its bytes.
//
// Each target defines LLVMFuzzerTestOneInput. Built with -fsanitize=fuzzer it
// is driven by libFuzzer; linked with FuzzReplay.cpp it replays files, so the
// corpus and every regression input also run as an ordinary test.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace Tessera::Fuzz {

// Stops the run with what was expected when condition is false; libFuzzer
// keeps the input as a crash.
inline void Require(bool condition, const char* expected) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", expected);
    std::fflush(stderr);
    std::abort();
}

// Reads a case's parameters from the front of the input; what is left is the
// payload. Past the end every read gives 0, so any input is a valid case.
class TFuzzInput {
public:
    TFuzzInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    uint8_t TakeByte() { return FAt < FSize ? FData[FAt++] : 0; }
    uint16_t TakeWord() {
        const uint16_t low = TakeByte();
        return static_cast<uint16_t>(low | TakeByte() << 8);
    }
    const uint8_t* Rest() const { return FData + FAt; }
    size_t RestSize() const { return FSize - FAt; }
    std::string_view RestText() const { return {reinterpret_cast<const char*>(Rest()), RestSize()}; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

} // namespace Tessera::Fuzz
