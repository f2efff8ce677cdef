// Eight threads, each with its own generator, encoding and saving at once.
// Generators share nothing; the ThreadSanitizer build runs this test too.

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

#include "PictureCheck.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"
#include "ScratchFolder.h"
#include "FileText.h"

using namespace QRCodeGenerator;
namespace fs = std::filesystem;

TEST(GeneratorThreads, EightGeneratorsEncodeAndSaveAtOnce) {
    const TesseraTest::TScratchFolder scratch("tessera-threads");
    const fs::path folder = scratch.Path();
    constexpr int kThreads = 8, kRounds = 6;

    // Each thread: its own texts, sizes and colours; matrices, PNG in memory, BMP and PNG files.
    std::vector<std::vector<uint8_t>> memoryPngs(kThreads);
    // Sized up front, so thread t writes only its own element and needs no lock; growing an outer
    // vector from a thread would move the elements others are using.
    std::vector<std::vector<TModuleGrid>> grids(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while earlier threads may still run;
    // everything else is captured by reference and must outlive the joins.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                TQCodeGenerator generator;
                generator.SetSize(150 + 10 * t);
                // Thread 7, for example, draws in 0x000707 at 220 pixels.
                generator.SetColor(t * 0x000101);
                for (int round = 0; round < kRounds; ++round) {
                    const std::string text = "thread " + std::to_string(t) + " round " + std::to_string(round);
                    generator.SetData(std::u16string(text.begin(), text.end()));
                    grids[t].push_back(generator.GetMatrix());
                    TFileDestination bmp(folder / std::to_string(t) / (std::to_string(round) + ".bmp"));
                    generator.SaveBitmap(bmp);
                    TFileDestination png(folder / std::to_string(t) / (std::to_string(round) + ".png"));
                    generator.SavePNG(png);
                }
                // The generator still holds the last round's text, so this PNG must match that
                // round's file byte for byte.
                Varno::Common::Streams::TMemoryStream stream;
                TStreamDestination destination(stream);
                generator.SavePNG(destination);
                const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
                memoryPngs[t].assign(bytes, bytes + stream.GetSize());
            } catch (const std::exception& error) {
                // An exception leaving a thread's function would end the process through
                // std::terminate, so its text is kept for the assertions.
                errors[t] = error.what();
            }
        });
    for (std::thread& thread : threads) thread.join();

    // Checked afterwards, on this thread: every result as a lone generator makes it.
    for (int t = 0; t < kThreads; ++t) {
        // Stops at a failed thread: its grids may hold fewer than kRounds entries, and the
        // indexing below would run past them.
        ASSERT_EQ(errors[t], "") << "thread " << t;
        for (int round = 0; round < kRounds; ++round) {
            const std::string text = "thread " + std::to_string(t) + " round " + std::to_string(round);
            // Only the text is set: the module grid must not depend on the thread's size or
            // colour.
            TQCodeGenerator reference;
            reference.SetData(std::u16string(text.begin(), text.end()));
            EXPECT_EQ(grids[t][round].Cells, reference.GetMatrix().Cells);
            const std::string base = (folder / std::to_string(t) / std::to_string(round)).string();
            const TesseraTest::TPicture png = TesseraTest::ReadPng(TesseraTest::ReadBytes(base + ".png"));
            EXPECT_EQ(png.Width, 150 + 10 * t);
            EXPECT_EQ(TesseraTest::DecodeQr(png), std::vector<std::string>{text});
            EXPECT_EQ(TesseraTest::ReadBmp(TesseraTest::ReadBytes(base + ".bmp")).Rgb, png.Rgb);
        }
        // 5.png belongs to round kRounds - 1, so the name must change with kRounds.
        EXPECT_EQ(memoryPngs[t], TesseraTest::ReadBytes((folder / std::to_string(t) / "5.png").string()));
    }
}
