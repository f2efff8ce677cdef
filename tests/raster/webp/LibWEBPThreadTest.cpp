// Concurrent first uses of the WebP binding load libwebp once, and pictures
// on several threads decode and encode through the one library.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "WebPTestSupport.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/webp/LibWEBP.h"

namespace {

using namespace TesseraTest;
using Varno::Common::Raster::TLibWEBPImage;
using Varno::Common::Streams::TMemoryStream;

// Starts eight threads on an unloaded binding and lets each save a picture and load it back. The
// debug messages show how often the library was loaded, and a shared counter shows how many
// pictures came back intact.
TEST(LibWEBPThreads, ConcurrentFirstPicturesLoadTheLibraryOnce) {
    TLibWEBPScope scope;
    TDebugMessageCapture messages;
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<int> sameBack{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread waits until all have arrived, so that their first pictures compete for
            // the load.
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            // Widths 5 to 12 and the marker byte tell the threads' pictures apart; even threads
            // use alpha, odd ones do not.
            TLibWEBPImage image(5 + static_cast<uint32_t>(t), 3, t % 2 == 0);
            image.GetScanline(1)[0] = static_cast<uint8_t>(t);
            TMemoryStream stream;
            image.SaveToStream(stream);
            stream.SetPosition(0);
            TLibWEBPImage back;
            back.LoadFromStream(stream);
            if (back.GetWidth() == 5 + t && back.GetScanline(1)[0] == t) ++sameBack;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(messages.Titled("LoadLibrary").size(), 1u);
    EXPECT_EQ(sameBack.load(), kThreads);
}

} // namespace
