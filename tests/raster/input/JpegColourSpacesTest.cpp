// JPEG pictures in the colour spaces printing and scanning programs write
// (CMYK, YCCK, Adobe's inverted CMYK), grey and progressive ones, each
// against the pixels Pillow decodes from the same file. Pillow has its own
// conversion from CMYK and knows nothing of the raster's rule that a file
// whose first segment is Adobe's (APP14) has red and blue exchanged, which
// the expected pixels then take on. Pillow takes every CMYK file as Adobe's
// inverted kind; a file without Adobe's segment holds its inks as they are
// (0: none), so there Pillow's samples are inverted back before it converts.

#include <gtest/gtest.h>

#include <cstdio> // jpeglib.h needs FILE first

#include <jpeglib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "DebugMessageCapture.h"
#include "InputChecks.h"
#include "InputFixtures.h"
#include "raster/Raster.h"

using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

// Four 8-bit channels a pixel, as libjpeg takes CMYK.
struct TInks {
    int32_t Width = 0;
    int32_t Height = 0;
    TBytes Samples;
};

TInks Inks(int32_t width, int32_t height) {
    TInks inks{width, height, {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            inks.Samples.insert(inks.Samples.end(), {uint8_t(x * 255 / width), uint8_t(y * 255 / height),
                                                     uint8_t((x + y) * 4), uint8_t(x * y % 97 + 40)});
    return inks;
}

enum class TInkFile {
    CmykAdobe, // libjpeg's default for CMYK: an Adobe segment first, the samples read as inverted
    CmykPlain, // no Adobe segment: the samples are ink as they are
    Ycck       // Adobe's YCCK, always with its segment
};

TBytes EncodeInks(const TInks& inks, TInkFile kind) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(inks.Width);
    info.image_height = static_cast<JDIMENSION>(inks.Height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_set_colorspace(&info, kind == TInkFile::Ycck ? JCS_YCCK : JCS_CMYK);
    if (kind == TInkFile::CmykPlain) info.write_Adobe_marker = FALSE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(inks.Samples.data() + 4 * size_t{info.next_scanline} * inks.Width);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    TBytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// The picture Pillow decodes from file, as RGB, taken back to blue-green-red;
// invertSamples inverts the decoded samples before they are converted.
TPicture DecodedByPillow(const TBytes& file, int32_t width, int32_t height, bool exchangeRedAndBlue,
                         bool invertSamples) {
    char name[] = "/tmp/tessera-jpeg-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) throw std::runtime_error("no temporary file");
    ::close(fd);
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const std::string command = std::string(TESSERA_PILLOW_PYTHON) +
                                " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                "im = Image.eval(im, lambda v: 255 - v) if sys.argv[2] == \"1\" else im; "
                                "sys.stdout.buffer.write(im.convert(\"RGB\").tobytes())' " +
                                name + (invertSamples ? " 1" : " 0");
    FILE* pipe = ::popen(command.c_str(), "r");
    TBytes rgb(3 * static_cast<size_t>(width) * height);
    const size_t read = pipe != nullptr ? std::fread(rgb.data(), 1, rgb.size(), pipe) : 0;
    if (pipe != nullptr) ::pclose(pipe);
    ::unlink(name);
    if (read != rgb.size())
        throw std::runtime_error("Pillow did not decode the file (python3-pil: scripts/install-deps.sh test)");
    TPicture picture{width, height, TBytes(rgb.size()), {}};
    for (size_t i = 0; i < rgb.size(); i += 3) {
        picture.Bgr[i] = exchangeRedAndBlue ? rgb[i] : rgb[i + 2];
        picture.Bgr[i + 1] = rgb[i + 1];
        picture.Bgr[i + 2] = exchangeRedAndBlue ? rgb[i + 2] : rgb[i];
    }
    return picture;
}

bool StartsWithAdobeSegment(const TBytes& jpeg) { return jpeg.size() > 4 && jpeg[2] == 0xFF && jpeg[3] == 0xEE; }

} // namespace

TEST(JpegColourSpaces, EachReadsAsPillowDecodesIt) {
    constexpr int32_t kWidth = 40, kHeight = 24;
    const TInks inks = Inks(kWidth, kHeight);
    const TPicture picture = DistinctPicture(kWidth, kHeight, 8);
    struct TCase {
        const char* Name;
        TBytes File;
        bool AdobeFirst;
        bool PlainInks;
    } cases[] = {
        {"CMYK, Adobe's inverted", EncodeInks(inks, TInkFile::CmykAdobe), true, false},
        {"CMYK without an Adobe segment", EncodeInks(inks, TInkFile::CmykPlain), false, true},
        {"YCCK", EncodeInks(inks, TInkFile::Ycck), true, false},
        {"grey", EncodeJpeg(picture, TJpegKind::jkGrey), false, false},
        {"progressive", EncodeJpeg(picture, TJpegKind::jkProgressive), false, false},
        {"baseline", EncodeJpeg(picture, TJpegKind::jkJfif), false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(StartsWithAdobeSegment(c.File), c.AdobeFirst);
        TRaster raster;
        TesseraTest::TDebugMessageCapture messages;
        Load(raster, c.File);
        EXPECT_TRUE(messages.Messages().empty());
        // Both decode through libjpeg; the conversion from inks to colour rounds its own way.
        ExpectPaneIs(raster, rpRGB, DecodedByPillow(c.File, kWidth, kHeight, c.AdobeFirst, c.PlainInks), 1, 0.5,
                     c.Name);
    }
}
