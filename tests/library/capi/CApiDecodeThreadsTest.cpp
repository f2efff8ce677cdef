// Pictures read on several threads at once, beside threads whose reads fail:
// each gets its own symbols and its own error text. Also run under
// ThreadSanitizer.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CApiTestSupport.h"
#include "tessera.h"

// Encodes one picture per thread up front, then starts six threads that each decode for four
// rounds: even ones their own picture, odd ones a few junk bytes. Each thread copies the decoded
// text or the error message into its own slot of seen, and the slots are compared only after every
// thread has been joined.
TEST(CApiDecodeThreads, ReadsAndFailuresOnSeveralThreadsAtOnce) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 4;
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < kThreads; ++i) {
        CApiTest::TGenerator g;
        const std::string text = "THREAD " + std::to_string(i);
        EXPECT_EQ(tessera_set_data_utf8(g, text.data(), text.size()), TESSERA_OK);
        // Slots 0 and 3 hold a BMP, the others a PNG. Only even slots are decoded, so thread 0
        // reads a BMP and threads 2 and 4 read PNGs.
        pictures.push_back(CApiTest::SavedPicture(g, i % 3 ? tessera_save_png_stream : tessera_save_bitmap_stream));
    }
    // Sized before the threads start and not resized after, so they write distinct elements
    // without a lock.
    std::vector<std::string> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                if (i % 2 == 1) { // a picture that is none: its own message, never another thread's
                    tessera_decode_result* r = nullptr;
                    const std::string junk = "JUNK" + std::to_string(i);
                    if (tessera_decode_memory(junk.data(), junk.size(), nullptr, &r) == TESSERA_E_UNEXPECTED)
                        seen[i] = tessera_error_description();
                    continue;
                }
                CApiTest::TDecoded decoded;
                const auto& picture = pictures[i];
                if (tessera_decode_memory(picture.data(), picture.size(), nullptr, decoded.Out()) == TESSERA_OK &&
                    decoded->count == 1)
                    seen[i] = decoded->symbols[0].text;
            }
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        // The signature is the first two junk bytes, low byte first: 'J' is 4A and 'U' is 55. The
        // size is "JUNK" plus one digit.
        if (i % 2 == 1)
            EXPECT_EQ(seen[i], "Invalid image format.\r\nSignature: 554A, StreamSize: 5") << i;
        else
            EXPECT_EQ(seen[i], "THREAD " + std::to_string(i));
    }
}
