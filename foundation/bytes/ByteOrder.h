#pragma once
// Little- and big-endian loads and stores of unsigned integers from bytes:
// the one way file formats, chunk headers and message records are read and
// written here. Byte by byte, so any alignment is fine and the result is the
// same on every host; compilers turn each into one load or store (with a
// byte swap where the orders differ). All constexpr and noexcept.
//
// The pointer forms read or write sizeof(T) bytes at p, which the caller has
// checked are there. The span forms take an offset into the span and assert
// that the bytes lie inside it.

#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Varno::Common::Bytes {

template <std::unsigned_integral T>
constexpr T LoadLittle(const uint8_t* p) noexcept {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{p[i]} << (8 * i));
    return value;
}

template <std::unsigned_integral T>
constexpr T LoadBig(const uint8_t* p) noexcept {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>(value << 8 | T{p[i]});
    return value;
}

template <std::unsigned_integral T>
constexpr void StoreLittle(uint8_t* p, T value) noexcept {
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

template <std::unsigned_integral T>
constexpr void StoreBig(uint8_t* p, T value) noexcept {
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(value >> (8 * (sizeof(T) - 1 - i)));
}

template <std::unsigned_integral T>
constexpr T LoadLittle(std::span<const uint8_t> bytes, std::size_t offset) noexcept {
    assert(offset <= bytes.size() && bytes.size() - offset >= sizeof(T));
    return LoadLittle<T>(bytes.data() + offset);
}

template <std::unsigned_integral T>
constexpr T LoadBig(std::span<const uint8_t> bytes, std::size_t offset) noexcept {
    assert(offset <= bytes.size() && bytes.size() - offset >= sizeof(T));
    return LoadBig<T>(bytes.data() + offset);
}

template <std::unsigned_integral T>
constexpr void StoreLittle(std::span<uint8_t> bytes, std::size_t offset, T value) noexcept {
    assert(offset <= bytes.size() && bytes.size() - offset >= sizeof(T));
    StoreLittle<T>(bytes.data() + offset, value);
}

template <std::unsigned_integral T>
constexpr void StoreBig(std::span<uint8_t> bytes, std::size_t offset, T value) noexcept {
    assert(offset <= bytes.size() && bytes.size() - offset >= sizeof(T));
    StoreBig<T>(bytes.data() + offset, value);
}

} // namespace Varno::Common::Bytes
