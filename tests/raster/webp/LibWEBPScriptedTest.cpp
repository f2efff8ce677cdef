// The binding over a library whose answers the test sets (ScriptedLibrary.cpp):
// the failures libwebp itself is not made to give, the row strides the
// encoders receive, and buffers released without WebPFree (AddressSanitizer
// sees a wrong release or a leak).

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include "WebPTestSupport.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/webp/LibWEBP.h"
#include "ExpectThrow.h"

namespace {

using namespace TesseraTest;
using Varno::Common::Raster::EWEBPException;
using Varno::Common::Raster::LIBWEBPFunctionLoaded;
using Varno::Common::Raster::TLibWEBPImage;
using Varno::Common::Streams::TMemoryStream;

// Drives the WebP binding through a replacement library that answers as each test tells it. The
// fixture points the binding at that library, has it loaded by creating a picture, then looks up
// two extra functions in the same loaded copy: one sets the answers, the other reports the last
// stride an encoder received. Each test sets its answers first, then loads or saves a picture and
// checks the error text, the planes or the stride. The answers are global to the library and stay
// until the next call replaces all seven.
class LibWEBPScripted : public testing::Test {
protected:
    LibWEBPScripted() : Scope(U16(TESSERA_WEBP_SCRIPTED)) {}

    void SetUp() override {
        // Creating a picture is what loads the library. It has to come first, because RTLD_NOLOAD
        // below returns null for a library that is not in the process yet.
        TLibWEBPImage load;
        ASSERT_FALSE(LIBWEBPFunctionLoaded("WebPFree"));
        // The binding's handle; this one only finds the test's functions in it.
        Library = dlopen(TESSERA_WEBP_SCRIPTED, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(Library, nullptr);
        Script = reinterpret_cast<void (*)(int, int, int, int, int, int, int)>(dlsym(Library, "ScriptWebP"));
        LastStride = reinterpret_cast<int (*)()>(dlsym(Library, "ScriptedLastStride"));
        ASSERT_NE(Script, nullptr);
        ASSERT_NE(LastStride, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the handle may still be null.
        // This gives back only the reference taken by dlopen above; Scope unloads the binding's
        // own later.
        if (Library != nullptr) dlclose(Library);
    }

    // status, width, height, alpha, decoded width, decode fails, encode fails.
    void (*Script)(int, int, int, int, int, int, int) = nullptr;
    int (*LastStride)() = nullptr;

private:
    TLibWEBPScope Scope;
    void* Library = nullptr;
};

// What the scripted library takes for a picture: any bytes.
std::unique_ptr<TMemoryStream> AnyStream() {
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write("RIFF....WEBP", 12);
    stream->SetPosition(0);
    return stream;
}

TEST_F(LibWEBPScripted, FeaturesWithoutWidthOrHeightGiveAnEmptyPictureWithoutError) {
    // One side at a time is zero, with status 0, so the empty picture comes from the size and not
    // from a reported error.
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{5, 0}}) {
        Script(0, width, height, 1, width, 0, 0);
        auto stream = AnyStream();
        TLibWEBPImage image;
        EXPECT_NO_THROW(image.LoadFromStream(*stream));
        EXPECT_EQ(image.ImageData(), nullptr);
        EXPECT_EQ(image.AlphaData(), nullptr);
    }
}

TEST_F(LibWEBPScripted, StatusCodesOutsideTheTableAreUnknownErrors) {
    for (const auto& [status, message] :
         {std::pair{1, "Out of memory (status: 1)"}, std::pair{2, "Invalid param (status: 2)"},
          std::pair{4, "Unsupported feature (status: 4)"}, std::pair{5, "Suspended (status: 5)"},
          std::pair{6, "User abort (status: 6)"}, std::pair{8, "Unknown error (status: 8)"},
          std::pair{-1, "Unknown error (status: -1)"}}) {
        Script(status, 2, 2, 0, 2, 0, 0);
        auto stream = AnyStream();
        TLibWEBPImage image;
        EXPECT_TRUE(TesseraTest::Throws<EWEBPException>([&] { image.LoadFromStream(*stream); },
                                                        std::string(message) + "\r\nReason: WebPGetFeatures"))
            << "status " << status << " accepted";
    }
}

TEST_F(LibWEBPScripted, DecodedPixelsAreSplitIntoColourAndAlpha) {
    Script(0, 3, 2, 1, 3, 0, 0);
    auto stream = AnyStream();
    TLibWEBPImage image;
    image.LoadFromStream(*stream);
    // The library's pixels are blue 1, green 2, red 3, alpha 4.
    EXPECT_EQ(std::vector<uint8_t>(image.ImageData(), image.ImageData() + 18),
              (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(std::vector<uint8_t>(image.AlphaData(), image.AlphaData() + 6), std::vector<uint8_t>(6, 4));
}

TEST_F(LibWEBPScripted, ADecoderThatFailsOrDecodesAnotherSizeIsAnError) {
    struct TCase {
        const char* Name;
        int DecodedWidth, DecodeFails;
    };
    for (const TCase& c : {TCase{"no pixels", 4, 1}, TCase{"a wider picture", 9, 0}}) {
        SCOPED_TRACE(c.Name);
        Script(0, 4, 3, 1, c.DecodedWidth, c.DecodeFails, 0);
        auto stream = AnyStream();
        TLibWEBPImage image;
        EXPECT_TRUE(TesseraTest::Throws<EWEBPException>(
            [&] { image.LoadFromStream(*stream); },
            "Out of memory or other error (input size 12, expected output size 48)\r\nReason: WebPDecodeBGRA"));
        EXPECT_EQ(image.GetWidth(), 4);
        // The planes stay blank: colour 0, alpha 255.
        EXPECT_EQ(image.AlphaData()[0], 255);
    }
}

TEST_F(LibWEBPScripted, EncodersGetTheRowStrideOfTheirPixelsAndTheirNameOnFailure) {
    struct TCase {
        bool Alpha, Lossless;
        const char* Encoder;
        int Stride;
    };
    const TCase cases[] = {{true, true, "WebPEncodeLosslessBGRA", 20},
                           {false, true, "WebPEncodeLosslessBGR", 15},
                           {true, false, "WebPEncodeBGRA", 20},
                           {false, false, "WebPEncodeBGR", 15}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Encoder);
        TLibWEBPImage image(5, 2, c.Alpha);
        Script(0, 5, 2, 0, 5, 0, 0);
        TMemoryStream saved;
        image.SaveToStream(saved, c.Lossless, 75);
        EXPECT_EQ(LastStride(), c.Stride);
        EXPECT_EQ(saved.GetSize(), 4);

        Script(0, 5, 2, 0, 5, 0, 1);
        TMemoryStream failed;
        EXPECT_TRUE(TesseraTest::Throws<EWEBPException>([&] { image.SaveToStream(failed, c.Lossless, 75); },
                                                        std::string("Out of memory or other error (input size ") +
                                                            (c.Alpha ? "40" : "30") + ")\r\nReason: " + c.Encoder));
        EXPECT_EQ(failed.GetSize(), 0);
    }
}

} // namespace
