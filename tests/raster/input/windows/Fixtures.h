#pragma once
// The pictures of tests/raster/input/windows/fixtures, compiled into the test.

#include <cstdint>
#include <string>
#include <vector>

namespace TesseraTest {

struct TFixture {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

const std::vector<TFixture>& Fixtures();

// The bytes of the fixture of that name (empty when there is none).
inline std::vector<uint8_t> Fixture(const std::string& name) {
    for (const TFixture& fixture : Fixtures())
        if (fixture.Name == name) return fixture.Bytes;
    return {};
}

} // namespace TesseraTest
