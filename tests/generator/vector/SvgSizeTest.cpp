// The SVG is no larger than segno's for the same symbol (segno run as a
// black box, Debian's python3-segno): for each text segno makes a symbol, the
// generator makes the same grid (asserted) with segno's version and mask,
// and our bytes are compared with segno's, with a white background and with
// none. Byte-mode texts are left out: segno writes an extra 0x00 codeword
// when the terminator ends on a byte boundary, which byte mode always does,
// so its grids differ from every other encoder's there.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "VectorRender.h"
#include "generator/QCodeGenerator.h"
#include "generator/vector/VectorPicture.h"

using namespace QRCodeGenerator;

namespace {

// segno's answer: version, mask, its SVG sizes (no background, white one),
// then the symbol's rows as 0/1 digits.
const char* const kSegnoScript = R"(
import io, sys, segno
text, mode = sys.argv[1], sys.argv[2]
q = segno.make_qr(text, error='l', mode=mode, boost_error=False)
sizes = []
for light in (None, '#fff'):
    out = io.BytesIO()
    q.save(out, kind='svg', light=light)
    sizes.append(len(out.getvalue()))
print(q.version, q.mask, sizes[0], sizes[1])
for row in q.matrix:
    print(''.join(str(int(bit)) for bit in row))
)";

struct TSegno {
    int32_t Version = 0, Mask = -1;
    size_t BytesWithoutBackground = 0, BytesWithWhite = 0;
    std::vector<std::string> Rows;
};

TSegno RunSegno(const TesseraTest::TToolFolder& folder, const std::string& text, const char* mode) {
    folder.Write("segno_svg.py", kSegnoScript);
    folder.Write("text", text);
    std::string output;
    TSegno result;
    if (folder.Run(std::string("/usr/bin/python3 segno_svg.py \"$(cat text)\" ") + mode, output) != 0) return result;
    std::istringstream lines(output);
    lines >> result.Version >> result.Mask >> result.BytesWithoutBackground >> result.BytesWithWhite;
    for (std::string row; lines >> row;) result.Rows.push_back(row);
    return result;
}

} // namespace

TEST(SvgSize, NoLargerThanSegnosForTheSameSymbol) {
    std::string output;
    TesseraTest::TToolFolder folder;
    if (folder.Run("/usr/bin/python3 -c 'import segno' 2>&1", output) != 0) GTEST_SKIP() << "segno is not installed";
    const struct {
        std::string Text;
        const char* Mode;
        uint32_t Encoding;
    } cases[] = {
        {"HELLO WORLD", "alphanumeric", 2},
        {"01234567", "numeric", 1},
        {"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 $%*+-./:", "alphanumeric", 2},
        {std::string(300, '7'), "numeric", 1},
        {std::string(2000, '1'), "numeric", 1},
        {std::string(1500, 'Z'), "alphanumeric", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 20));
        const TSegno segno = RunSegno(folder, c.Text, c.Mode);
        ASSERT_GT(segno.Version, 0) << "segno failed";
        TQCodeGenerator generator;
        generator.SetData(std::u16string(c.Text.begin(), c.Text.end()));
        generator.SetEncoding(c.Encoding);
        Varno::Common::QRCode::TSymbolOptions options;
        options.Mask = segno.Mask;
        options.MinVersion = segno.Version;
        generator.SetOptions(options);
        generator.SetQuietZone(0);
        const TModuleGrid symbol = generator.GetMatrix();
        ASSERT_EQ(static_cast<size_t>(symbol.Rows), segno.Rows.size());
        for (int32_t r = 0; r < symbol.Rows; ++r)
            for (int32_t col = 0; col < symbol.Columns; ++col)
                ASSERT_EQ(symbol.IsBlack(r, col), segno.Rows[static_cast<size_t>(r)][static_cast<size_t>(col)] == '1')
                    << "module " << col << "," << r << ": not the same symbol";
        // segno's default picture: quiet zone 4, one pixel a module.
        generator.SetQuietZone(4);
        const TModuleGrid grid = generator.GetMatrix();
        TVectorPicture picture{grid.Rows, 0, 0x00FFFFFF};
        EXPECT_LE(MakeSvg(grid, picture).size(), segno.BytesWithWhite);
        picture.BackgroundAlpha = 0;
        EXPECT_LE(MakeSvg(grid, picture).size(), segno.BytesWithoutBackground);
    }
}
