/*
 * Makes the test pictures and turns them into image files held in memory. PNG, JPEG, GIF and TIFF
 * are written by their libraries through callbacks or memory buffers, while BMP and icon files are
 * put together byte by byte. Pictures are kept as BGR with the top row first and an optional alpha
 * plane, and each encoder converts this to its format's channel and row order. Two functions
 * damage or alter a finished TIFF in place, and Load feeds the resulting bytes to a raster.
 */
#include "InputFixtures.h"

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <stdexcept>

#include "RasterFixtures.h"
#include "raster/decoding/PictureLimits.h"

namespace Testing {

namespace {

// Low byte first, as BMP and icon files need. Bits above the lower 16 are dropped.
void Put16(TBytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(TBytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The pointer is the output array that EncodePng registers with png_set_write_fn; libpng calls
// this many times, so the bytes are appended.
void PngWrite(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered, but the function must exist: given null, libpng would use its own flush,
// which treats the output pointer as a FILE.
void PngFlush(png_structp) {}

} // namespace

// The same size and seed give the same picture, so a test can compare against it after encoding.
// Alpha is 37x + 11y modulo 256, for example 133 at (3, 2). Without withAlpha the plane stays
// empty, and the encoders take that as "no alpha channel".
TPicture DistinctPicture(int32_t width, int32_t height, uint32_t seed, bool withAlpha) {
    TPicture p{width, height, TBytes(3 * static_cast<size_t>(width) * height), {}};
    if (withAlpha) p.Alpha.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const TBgr c = Distinct(x, y, seed);
            uint8_t* at = p.Bgr.data() + 3 * (static_cast<size_t>(y) * width + x);
            at[0] = c.B;
            at[1] = c.G;
            at[2] = c.R;
            if (withAlpha) p.Alpha[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x * 37 + y * 11) & 255);
        }
    return p;
}

// Neighbouring pixels differ little, so lossy coding changes them little. The ranges fit a byte
// without clamping: blue rises from 40 to below 200, green falls from 200 to above 50, red stays
// between 60 and 140. At half the width blue is 120.
TPicture SmoothPicture(int32_t width, int32_t height) {
    TPicture p{width, height, TBytes(3 * static_cast<size_t>(width) * height), {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* at = p.Bgr.data() + 3 * (static_cast<size_t>(y) * width + x);
            at[0] = static_cast<uint8_t>(40 + 160 * x / width);
            at[1] = static_cast<uint8_t>(200 - 150 * y / height);
            at[2] = static_cast<uint8_t>(60 + 80 * (x + y) / (width + height));
        }
    return p;
}

// Rows must already be packed for the given bit depth and colour type, and there must be Height of
// them, because libpng reads that many row pointers.
TBytes EncodePng(const TPngLayout& layout) {
    TBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // The write structure is released before the error becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &out, &PngWrite, &PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.Width), static_cast<png_uint_32>(layout.Height),
                 layout.BitDepth, layout.ColorType, layout.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (!layout.PaletteRgb.empty()) {
        // An incomplete triple at the end of the palette is ignored.
        for (size_t i = 0; i + 2 < layout.PaletteRgb.size(); i += 3)
            palette.push_back({layout.PaletteRgb[i], layout.PaletteRgb[i + 1], layout.PaletteRgb[i + 2]});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (!layout.Transparency.empty()) {
        // For a palette image the bytes are one opacity per palette entry. Otherwise they are a
        // single grey sample of two bytes, high byte first: 1, 2 means that grey level 258 is
        // transparent.
        if (layout.ColorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, layout.Transparency.data(), static_cast<int>(layout.Transparency.size()), nullptr);
        } else {
            png_color_16 grey{};
            grey.gray = static_cast<png_uint_16>(layout.Transparency[0] << 8 | layout.Transparency[1]);
            png_set_tRNS(png, info, nullptr, 0, &grey);
        }
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const TBytes& row : layout.Rows) rows.push_back(const_cast<png_bytep>(row.data()));
    // Takes the full rows even for an interlaced image; libpng makes the passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TBytes EncodePng(const TPicture& picture, bool interlaced) {
    // Colour type 2 is RGB and 6 is RGB with alpha, so an empty alpha plane decides the type and,
    // below, the number of bytes per pixel.
    TPngLayout layout{picture.Width, picture.Height, picture.Alpha.empty() ? 2 : 6, 8, interlaced, {}, {}, {}};
    for (int32_t y = 0; y < picture.Height; ++y) {
        TBytes row;
        for (int32_t x = 0; x < picture.Width; ++x) {
            const uint8_t* p = picture.At(x, y);
            row.insert(row.end(), {p[2], p[1], p[0]});
            if (!picture.Alpha.empty()) row.push_back(picture.Alpha[static_cast<size_t>(y) * picture.Width + x]);
        }
        layout.Rows.push_back(row);
    }
    return EncodePng(layout);
}

TBytes EncodeJpeg(const TPicture& picture, TJpegKind kind, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed. It remains
    // ours to release after the compressor is destroyed.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.Width);
    info.image_height = static_cast<JDIMENSION>(picture.Height);
    const bool grey = kind == TJpegKind::jkGrey;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // The defaults depend on the input colour space, so that must be set before. Quality, stored
    // colour space and progression come after, or the defaults would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // RGB stored as it is: libjpeg writes an Adobe (APP14) marker and no JFIF marker.
    if (kind == TJpegKind::jkAdobeRgb) jpeg_set_colorspace(&info, JCS_RGB);
    if (kind == TJpegKind::jkProgressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    TBytes row(3 * static_cast<size_t>(picture.Width));
    while (info.next_scanline < info.image_height) {
        const uint8_t* source = picture.At(0, static_cast<int32_t>(info.next_scanline));
        // Grey takes the green byte of each pixel; only the first Width bytes of the row are then
        // used.
        if (grey)
            for (int32_t x = 0; x < picture.Width; ++x) row[static_cast<size_t>(x)] = source[3 * x + 1];
        else
            std::memcpy(row.data(), source, row.size());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out what is still pending and sets the final buffer and size, so the bytes can be
    // copied only after this.
    jpeg_finish_compress(&info);
    TBytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

namespace {
// giflib takes any count other than length as a failed write.
int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<TBytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}
} // namespace

TBytes EncodeGif(const TGifLayout& layout) {
    TBytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &GifWrite, &error);
    if (gif == nullptr) throw std::runtime_error("giflib could not open the fixture");
    std::vector<GifColorType> colours;
    for (size_t i = 0; i + 2 < layout.PaletteRgb.size(); i += 3)
        colours.push_back({layout.PaletteRgb[i], layout.PaletteRgb[i + 1], layout.PaletteRgb[i + 2]});
    // giflib makes a map only for a power of two colours, so the palette must hold 2, 4, 8 and so
    // on up to 256.
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    // Selects GIF89a, the version that has extensions. It must precede the screen description,
    // which writes the file's signature.
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, layout.ScreenWidth, layout.ScreenHeight, 8, 0, map) == GIF_ERROR)
        throw std::runtime_error("giflib: screen");
    // A negative index means no transparency. The control block applies to the image that follows
    // it, so it has to be written before the image description.
    if (layout.Transparent >= 0) {
        GraphicsControlBlock control{};
        control.TransparentColor = layout.Transparent;
        GifByteType block[4];
        const size_t length = EGifGCBToExtension(&control, block);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block);
    }
    if (EGifPutImageDesc(gif, layout.Left, layout.Top, layout.Width, layout.Height, layout.Interlaced, nullptr) ==
        GIF_ERROR)
        throw std::runtime_error("giflib: image");
    TBytes line(static_cast<size_t>(layout.Width));
    std::vector<int> order;
    // giflib only marks the image as interlaced; the rows must be handed over in pass order. Ten
    // rows go out as 0 8, 4, 2 6, 1 3 5 7 9.
    if (layout.Interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < layout.Height; y += step[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < layout.Height; ++y) order.push_back(y);
    }
    for (int y : order) {
        // The row is copied because giflib takes a writable line and may mask its values in place.
        std::memcpy(line.data(), layout.Indices.data() + static_cast<size_t>(y) * layout.Width, line.size());
        EGifPutLine(gif, line.data(), layout.Width);
    }
    EGifCloseFile(gif, &error);
    // The screen description keeps its own copy of the map, so this one is released separately.
    GifFreeMapObject(map);
    return out;
}

namespace {
// A file in memory for libtiff: Position is the file pointer, and it may lie anywhere in Bytes or
// beyond the end.
struct TTiffOut {
    TBytes Bytes;
    toff_t Position = 0;
};
tmsize_t TiffRead(thandle_t, void*, tmsize_t) { return 0; }
// Grows the array only when the write ends past it. libtiff also seeks back to fill in earlier
// fields, such as the directory offset in the header, and those writes must replace bytes without
// cutting off the rest.
tmsize_t TiffWrite(thandle_t h, void* data, tmsize_t n) {
    auto& out = *static_cast<TTiffOut*>(h);
    if (out.Bytes.size() < out.Position + n) out.Bytes.resize(out.Position + n);
    std::memcpy(out.Bytes.data() + out.Position, data, static_cast<size_t>(n));
    out.Position += n;
    return n;
}
// Moves the pointer only. A gap left by seeking past the end is filled with zeros by the next
// write.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    auto& out = *static_cast<TTiffOut*>(h);
    out.Position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? out.Position + offset : out.Bytes.size() + offset;
    return out.Position;
}
// Leaves the bytes alone, since EncodeTiff returns them after closing.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TTiffOut*>(h)->Bytes.size(); }
// Zero tells libtiff that the file cannot be mapped, so it keeps to the other callbacks.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}
} // namespace

// The byte order applies to the whole file. SetTiffTag and BreakLastTiffStrip read low byte first,
// so they need a file made with bigEndian false.
TBytes EncodeTiff(const TPicture& picture, bool bigEndian) {
    TTiffOut out;
    TIFF* tiff = TIFFClientOpen("fixture", bigEndian ? "wb" : "wl", &out, &TiffRead, &TiffWrite, &TiffSeek, &TiffClose,
                                &TiffSize, &TiffMap, &TiffUnmap);
    if (tiff == nullptr) throw std::runtime_error("libtiff could not open the fixture");
    const bool alpha = !picture.Alpha.empty();
    const uint16_t channels = alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.Width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.Height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Ten rows make three strips, of 4, 4 and 2. BreakLastTiffStrip needs at least two, hence a
    // picture of five rows or more.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
    if (alpha) {
        // Declares the fourth sample as alpha that is not multiplied into the colours, which is
        // how the picture holds it.
        uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TBytes row(static_cast<size_t>(picture.Width) * channels);
    for (int32_t y = 0; y < picture.Height; ++y) {
        for (int32_t x = 0; x < picture.Width; ++x) {
            const uint8_t* p = picture.At(x, y);
            uint8_t* r = row.data() + static_cast<size_t>(x) * channels;
            r[0] = p[2];
            r[1] = p[1];
            r[2] = p[0];
            if (alpha) r[3] = picture.Alpha[static_cast<size_t>(y) * picture.Width + x];
        }
        TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
    }
    // Writes the last strip and the directory; before this the bytes are not a complete TIFF.
    TIFFClose(tiff);
    return out.Bytes;
}

namespace {
uint32_t Le32(const TBytes& b, size_t at) {
    // The top byte is made unsigned before the shift, since 128 or more shifted by 24 does not fit
    // a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const TBytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
void SetLe32(TBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The file offset of the 12-byte entry of tag in the first directory.
size_t TiffEntry(const TBytes& tiff, uint16_t tag) {
    // Bytes 4 to 7 of the header hold the directory's offset. The directory is a two-byte count
    // followed by entries of 12 bytes: tag, type, number of values, then the value or its offset.
    const size_t directory = Le32(tiff, 4);
    const uint16_t count = Le16(tiff, directory);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * i;
        if (Le16(tiff, entry) == tag) return entry;
    }
    throw std::runtime_error("TIFF tag not found");
}
} // namespace

// Replaces the entry with a single 32-bit value, whatever type and count it had. The value fits
// the entry's last four bytes, so nothing else in the file moves. A tag that is absent throws, as
// no entry is added.
void SetTiffTag(TBytes& tiff, uint16_t tag, uint32_t value) {
    const size_t entry = TiffEntry(tiff, tag);
    tiff[entry + 2] = 4; // LONG
    tiff[entry + 3] = 0;
    SetLe32(tiff, entry + 4, 1);
    SetLe32(tiff, entry + 8, value);
}

void BreakLastTiffStrip(TBytes& tiff) {
    const size_t entry = TiffEntry(tiff, 273); // StripOffsets
    const uint32_t count = Le32(tiff, entry + 4);
    const uint16_t type = Le16(tiff, entry + 2);
    // Two or more 32-bit offsets do not fit in the entry, so its value field holds the position of
    // an array. A single offset would be stored in the entry itself, and SHORT offsets would be
    // two bytes apart.
    if (count < 2 || type != 4) throw std::runtime_error("expected several LONG strip offsets");
    // With three strips this replaces the value 8 bytes into the array; the earlier strips stay
    // readable.
    SetLe32(tiff, Le32(tiff, entry + 8) + 4 * (count - 1), 0x7FFFFF00);
}

// The palette maps each index to the grey of the same level, so a wrong index shows directly as a
// wrong grey. Indices wrap at 256; (2, 3) gives 14 + 9 + 1 = 24. The image fills the screen,
// without interlacing or transparency.
TGifLayout GreyGif(int32_t width, int32_t height) {
    TGifLayout layout{width, height, 0, 0, width, height, false, -1, {}, {}};
    for (int i = 0; i < 256; ++i)
        layout.PaletteRgb.insert(layout.PaletteRgb.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) layout.Indices.push_back(static_cast<uint8_t>(x * 7 + y * 3 + (x * y) % 5));
    return layout;
}

// The picture a decoder should give for the layout's image area. Screen offset and transparent
// index are not considered, and Indices are in top-down order even when the file is interlaced.
TPicture GreyGifPicture(const TGifLayout& layout) {
    TPicture picture{layout.Width, layout.Height, {}, {}};
    for (uint8_t index : layout.Indices) {
        const uint8_t* rgb = &layout.PaletteRgb[3 * size_t{index}];
        picture.Bgr.insert(picture.Bgr.end(), {rgb[2], rgb[1], rgb[0]});
    }
    return picture;
}

// Pixels are written as given, so the caller supplies row padding and row order. Masks and palette
// lie between header and pixels and move the pixel offset: four colours give 14 + 40 + 16 = 70. A
// negative height keeps its bit pattern through the cast.
TBytes BuildBmp(const TBmpLayout& layout) {
    const uint32_t extras = static_cast<uint32_t>(4 * layout.Palette.size() + 4 * layout.Masks.size());
    const uint32_t offset = 14 + 40 + extras;
    TBytes out{'B', 'M'};
    Put32(out, offset + static_cast<uint32_t>(layout.Pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(layout.Width));
    Put32(out, static_cast<uint32_t>(layout.Height));
    Put16(out, 1);
    Put16(out, layout.BitCount);
    Put32(out, layout.Compression);
    Put32(out, static_cast<uint32_t>(layout.Pixels.size()));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(layout.Palette.size()));
    Put32(out, 0);
    for (uint32_t mask : layout.Masks) Put32(out, mask);
    for (uint32_t colour : layout.Palette) Put32(out, colour);
    out.insert(out.end(), layout.Pixels.begin(), layout.Pixels.end());
    return out;
}

// Works in two passes, because the directory comes first in the file but needs the size of every
// entry's data. With two images the data starts at 6 + 32 = 38; if the first takes 100 bytes, the
// second is at 138. An image with Raw set is stored unchanged, without a header built for it.
TBytes BuildIcon(const std::vector<TIconImage>& images, uint16_t type) {
    std::vector<TBytes> data;
    for (const TIconImage& image : images) {
        if (!image.Raw.empty()) {
            data.push_back(image.Raw);
            continue;
        }
        TBytes d;
        Put32(d, 40);
        Put32(d, static_cast<uint32_t>(image.Width));
        // An icon's info header counts colour and mask rows together, so the height is doubled,
        // even when MaskRows is empty.
        Put32(d, static_cast<uint32_t>(2 * image.Height));
        Put16(d, 1);
        Put16(d, image.BitCount);
        Put32(d, 0);
        Put32(d, static_cast<uint32_t>(image.ColorRows.size() + image.MaskRows.size()));
        Put32(d, 0);
        Put32(d, 0);
        Put32(d, static_cast<uint32_t>(image.Palette.size())); // colours used
        Put32(d, 0);
        for (uint32_t colour : image.Palette) Put32(d, colour);
        d.insert(d.end(), image.ColorRows.begin(), image.ColorRows.end());
        d.insert(d.end(), image.MaskRows.begin(), image.MaskRows.end());
        data.push_back(d);
    }
    TBytes out;
    Put16(out, 0);
    Put16(out, type);
    Put16(out, static_cast<uint32_t>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(images[i].DirWidth);
        out.push_back(images[i].DirHeight);
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, images[i].BitCount);
        Put32(out, static_cast<uint32_t>(data[i].size()));
        Put32(out, offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const TBytes& d : data) out.insert(out.end(), d.begin(), d.end());
    return out;
}

// The mask is indexed from the top row like the picture and needs Width x Height values. A side of
// 256 becomes 0 in the directory bytes, which is how icons express it.
TIconImage IconImage24(const TPicture& picture, const std::vector<bool>& transparent) {
    TIconImage image;
    image.DirWidth = static_cast<uint8_t>(picture.Width);
    image.DirHeight = static_cast<uint8_t>(picture.Height);
    image.Width = picture.Width;
    image.Height = picture.Height;
    image.BitCount = 24;
    // Rows are rounded up to whole 32-bit units: 5 pixels are 120 bits, so a colour row takes 16
    // bytes, one of them padding, and a mask row takes 4.
    const size_t colourRow = (static_cast<size_t>(picture.Width) * 24 + 31) / 32 * 4;
    const size_t maskRow = (static_cast<size_t>(picture.Width) + 31) / 32 * 4;
    // Stored bottom row first.
    for (int32_t y = picture.Height - 1; y >= 0; --y) {
        TBytes row(colourRow, 0);
        std::memcpy(row.data(), picture.At(0, y), 3 * static_cast<size_t>(picture.Width));
        image.ColorRows.insert(image.ColorRows.end(), row.begin(), row.end());
        TBytes mask(maskRow, 0);
        // Mask bits run from the highest down: x = 9 sets 0x40 in the second byte.
        for (int32_t x = 0; x < picture.Width; ++x)
            if (transparent[static_cast<size_t>(y) * picture.Width + x])
                mask[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        image.MaskRows.insert(image.MaskRows.end(), mask.begin(), mask.end());
    }
    return image;
}

// Keeps the value returned by SetDecoderMemoryLimit and puts it back on destruction, so the limit
// ends with the scope even when a test fails or throws. Nested limits must end in reverse order.
TMemoryLimit::TMemoryLimit(int64_t bytes) : FPrevious(Varno::Common::Raster::SetDecoderMemoryLimit(bytes)) {}

TMemoryLimit::~TMemoryLimit() { Varno::Common::Raster::SetDecoderMemoryLimit(FPrevious); }

// The stream runs over a copy of exactly these bytes, which lives until the load has ended, so the
// caller's fixture can be used again. Exceptions pass through to the caller.
void Load(Varno::Common::Raster::TRaster& raster, const TBytes& bytes) {
    TBytes copy = bytes;
    Varno::Common::Streams::TCustomMemoryStream stream(copy.data(), static_cast<int64_t>(copy.size()));
    raster.LoadFromStream(stream);
}

} // namespace Testing
