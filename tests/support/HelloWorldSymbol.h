#pragma once
// The finished HELLO WORLD symbol (alphanumeric, version 1, level L, mask 7),
// row 0 at the top, 'X' dark and '.' light: the golden grid that the encoder's
// and the generator's tests both compare with.

namespace TesseraTest {

inline constexpr const char* kHelloWorldRows[21] = {
    "XXXXXXX...X.X.XXXXXXX", "X.....X.X.X.X.X.....X", "X.XXX.X.X.XX..X.XXX.X", "X.XXX.X.....X.X.XXX.X",
    "X.XXX.X.XXXXX.X.XXX.X", "X.....X.XXX...X.....X", "XXXXXXX.X.X.X.XXXXXXX", "........X............",
    "XX.X..XX..XXX.XXX.XX.", "XXX.XX..X.XX....X...X", "X.X...X..X.X.XX..X.X.", "X.XXXX.XXX..XXXX..XXX",
    "...XXXXX.XXX..XXX.X.X", "........X....XX.X.XXX", "XXXXXXX.X..XX.XX..X.X", "X.....X...X...XX.X...",
    "X.XXX.X..XX.XXXX.XX.X", "X.XXX.X.X.X..XXX.X.XX", "X.XXX.X...XX.XXX.X..X", "X.....X.X.XXX...XX..X",
    "XXXXXXX.X.X..X.X.X...",
};

} // namespace TesseraTest
