// Failures of a save leave the destination untouched: nothing is opened before
// the picture is rendered, and a file is replaced only by a complete picture.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

#include "FailingFileSystem.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"
#include "ScratchFolder.h"
#include "ExpectThrow.h"
#include "FileText.h"

using namespace QRCodeGenerator;
namespace fs = std::filesystem;
using Varno::Common::Streams::TMemoryStream;

namespace {

// Counts what a save does to its destination.
class TWatchedDestination final : public IDestination {
public:
    // Only a reference is kept, so the stream must outlive this object.
    explicit TWatchedDestination(Varno::Common::Streams::TStream& stream) : FStream(stream) {}
    Varno::Common::Streams::TStream& Open() override {
        ++Opened;
        return FStream;
    }
    void Commit() override { ++Committed; }
    int Opened = 0;
    int Committed = 0;

private:
    Varno::Common::Streams::TStream& FStream;
};

// A caller's stream that takes Limit bytes and then refuses.
class TShortStream final : public Varno::Common::Streams::TStream {
public:
    explicit TShortStream(std::size_t limit) : Limit(limit) {}
    int32_t Read(void*, int32_t) override { return 0; }
    // Reports refusal through a short count, not an exception. With Limit 50000 and 49990 bytes
    // already held, a write of 100 takes 10 and returns 10, and the next one returns 0. The
    // subtraction cannot wrap as long as Limit is not lowered below what has been accepted.
    int32_t Write(const void* buffer, int32_t count) override {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), Limit - Accepted.size());
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        Accepted.insert(Accepted.end(), bytes, bytes + n);
        return static_cast<int32_t>(n);
    }
    // Ignores both arguments and reports the end of the accepted bytes, so nothing already taken
    // can be overwritten.
    int64_t Seek(int64_t, Varno::Common::Streams::TSeekOrigin) override {
        return static_cast<int64_t>(Accepted.size());
    }
    std::size_t Limit;
    std::vector<uint8_t> Accepted;
};

class GeneratorFailure : public ::testing::Test {
protected:
    // Lists folders as well as files, so a stray subfolder or leftover temporary file shows up
    // too. Sorting is needed because directory iteration has no guaranteed order.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Folder)) names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    const TesseraTest::TScratchFolder Scratch{"tessera-failure"};
    // Must stay declared after Scratch: members are initialised in declaration order, and this one
    // reads its path from Scratch.
    const fs::path Folder = Scratch.Path();
};

struct TBadSetting {
    const char* Name;
    std::u16string Data;
    uint32_t Encoding;
    int32_t Size;
    const char* Message; // start of the expected message; empty: the encoder's own
};

// The values sit just past the limits: 7090 digits is one more than the 7089 the largest QR symbol
// can hold, and 26755 is one above the largest accepted size, 26754.
const TBadSetting kBadSettings[] = {
    {"text too long", std::u16string(7090, u'9'), 0, 200, ""},
    {"size 0", u"HELLO", 0, 0, "Picture size 0 is out of range"},
    {"negative size", u"HELLO", 0, -5, "Picture size -5 is out of range"},
    {"size above the pane limit", u"HELLO", 0, 26755, "Picture size 26755 is out of range"},
    {"grid without modules", u"", 4, 200, "Nothing to draw"},
};

} // namespace

TEST_F(GeneratorFailure, BadSettingsFailBeforeTheDestinationIsOpened) {
    for (const TBadSetting& bad : kBadSettings) {
        SCOPED_TRACE(bad.Name);
        // A new generator for each row, so no setting carries over from the row before.
        TQCodeGenerator generator;
        generator.SetData(bad.Data);
        generator.SetEncoding(bad.Encoding);
        generator.SetSize(bad.Size);
        for (bool png : {false, true}) {
            TMemoryStream stream;
            TWatchedDestination destination(stream);
            EXPECT_TRUE(TesseraTest::Throws<Varno::Common::Exception>(
                [&] { png ? generator.SavePNG(destination) : generator.SaveBitmap(destination); },
                [&](const Varno::Common::Exception& error) {
                    // rfind with position 0 is a "starts with" test. An empty Message matches any
                    // text, which is why the next line separately demands that the error says
                    // something.
                    EXPECT_EQ(std::string(error.what()).rfind(bad.Message, 0), 0u) << error.what();
                    EXPECT_FALSE(std::string(error.what()).empty());
                }));
            EXPECT_EQ(destination.Opened, 0);
            EXPECT_EQ(destination.Committed, 0);
            EXPECT_EQ(stream.GetSize(), 0);
        }
        // The named file is neither created nor, when it exists, changed.
        TFileDestination fresh(Folder / "sub" / "new.png");
        EXPECT_THROW(generator.SavePNG(fresh), Varno::Common::Exception);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the save is tried. Later rows truncate and rewrite the same file.
        std::ofstream(Folder / "old.png") << "previous";
        TFileDestination existing(Folder / "old.png");
        EXPECT_THROW(generator.SaveBitmap(existing), Varno::Common::Exception);
        EXPECT_EQ(TesseraTest::ReadFile(Folder / "old.png"), "previous");
        // Also shows that "sub" was not created for new.png, since folders are listed too. The
        // scratch folder is shared by all rows, so old.png must remain the single entry after each
        // of them.
        EXPECT_EQ(Entries(), std::vector<std::string>{(Folder / "old.png").string()});
    }
}

// The symbol is encoded before the size is looked at: a text that fits no
// symbol is reported as such whatever the size; the size comes before an
// empty grid.
TEST_F(GeneratorFailure, EncodingErrorsComeBeforeSizeErrors) {
    TQCodeGenerator generator;
    generator.SetData(std::u16string(7090, u'9'));
    std::string encoderMessage;
    try {
        // Asks for the symbol alone, without saving, to obtain the encoder's own message for
        // comparison below.
        generator.GetMatrix();
    } catch (const Varno::Common::Exception& error) {
        encoderMessage = error.what();
    }
    ASSERT_FALSE(encoderMessage.empty());
    // If the encoder's message began like the size message, the cases below could not tell which
    // of the two checks had failed first.
    ASSERT_NE(encoderMessage.rfind("Picture size", 0), 0u);

    struct TCase {
        std::u16string Data;
        uint32_t Encoding;
        int32_t Size;
        std::string Message;
    };
    // The first three rows break both the text and the size rule, and the encoder's message must
    // win. The last breaks the size rule and also has no modules to draw; there the size message
    // must win.
    const TCase cases[] = {
        {std::u16string(7090, u'9'), 0, 0, encoderMessage},
        {std::u16string(7090, u'9'), 0, -5, encoderMessage},
        {std::u16string(7090, u'9'), 0, 26755, encoderMessage},
        {u"", 4, 0, "Picture size 0 is out of range: it must be 1 to 26754 pixels."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.Size));
        generator.SetData(c.Data);
        generator.SetEncoding(c.Encoding);
        generator.SetSize(c.Size);
        for (bool png : {false, true}) {
            TMemoryStream stream;
            TWatchedDestination destination(stream);
            EXPECT_TRUE(TesseraTest::Throws<Varno::Common::Exception>(
                [&] { png ? generator.SavePNG(destination) : generator.SaveBitmap(destination); }, c.Message));
            EXPECT_EQ(destination.Opened, 0);
        }
    }
}

TEST_F(GeneratorFailure, ObjectStaysUsableAfterAFailedSave) {
    TQCodeGenerator generator;
    generator.SetData(std::u16string(7090, u'9'));
    TMemoryStream stream;
    TStreamDestination destination(stream);
    // The same generator and the same destination are used again below, so this failure must leave
    // both of them fit for a complete save.
    EXPECT_THROW(generator.SavePNG(destination), Varno::Common::Exception);
    generator.SetData(u"HELLO");
    generator.SavePNG(destination);
    EXPECT_GT(stream.GetSize(), 0);
}

TEST_F(GeneratorFailure, CallersStreamThatFailsHalfWayKeepsWhatItAccepted) {
    TQCodeGenerator generator;
    generator.SetData(u"HELLO WORLD");
    TMemoryStream whole;
    TStreamDestination complete(whole);
    generator.SaveBitmap(complete);
    // Points into the memory of whole, so whole must stay alive and unchanged until the comparison
    // at the end.
    const auto* all = static_cast<const uint8_t*>(whole.GetMemory());

    TShortStream stream(50000);
    TStreamDestination destination(stream);
    ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Streams::EWriteError>([&] { generator.SaveBitmap(destination); },
                                                                         "Stream write error"));
    ASSERT_EQ(stream.Accepted.size(), 50000u);
    // The accepted bytes must be an exact prefix of the complete picture. This relies on two saves
    // with the same settings giving the same bytes, and on the picture being longer than 50000
    // bytes, which the write error above implies.
    EXPECT_TRUE(std::equal(stream.Accepted.begin(), stream.Accepted.end(), all));
}

TEST_F(GeneratorFailure, FileThatFailsWhileWritingKeepsItsPreviousContent) {
    TQCodeGenerator generator;
    generator.SetData(u"HELLO WORLD");
    generator.SetSize(1000); // a BMP of 3 MB, a PNG of several IDAT chunks
    const fs::path target = Folder / "picture";
    for (bool png : {false, true}) {
        // Written afresh in each round, so the PNG round does not depend on what the bitmap round
        // left behind.
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "previous";
        TesseraTest::TFailingFileSystem fileSystem;
        // Far less than either picture needs, so the save fails while writing and not when
        // opening.
        fileSystem.DiskSpace = 1000;
        {
            // The inner block ends the destination's life before the folder is listed, so its
            // cleanup is over by then. The file system is declared outside the block because the
            // destination is built on it and must go first.
            TFileDestination destination(target, fileSystem);
            EXPECT_THROW(png ? generator.SavePNG(destination) : generator.SaveBitmap(destination),
                         Varno::Common::Streams::EWriteError);
        }
        EXPECT_EQ(TesseraTest::ReadFile(target), "previous");
        // A partly written temporary file left beside the target would appear here as a second
        // entry.
        EXPECT_EQ(Entries(), std::vector<std::string>{target.string()});
    }
}

TEST_F(GeneratorFailure, FolderThatCannotBeCreatedIsNamed) {
    // A regular file stands where the target path needs a folder, so "deeper" cannot be created
    // beneath it.
    std::ofstream(Folder / "file") << "in the way";
    TQCodeGenerator generator;
    TFileDestination destination(Folder / "file" / "deeper" / "x.png");
    ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Streams::EFCreateError>(
        [&] { generator.SavePNG(destination); },
        [&](const Varno::Common::Streams::EFCreateError& error) {
            // The message must name "file", the part of the path that blocks the way, and not the
            // target's direct parent "file/deeper". Only the beginning is compared; whatever
            // follows the closing quote, full stop and space is left open.
            EXPECT_EQ(
                std::string(error.what()).rfind("Cannot create folder \"" + (Folder / "file").string() + "\". ", 0), 0u)
                << error.what();
        }));
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "file"), "in the way");
}
