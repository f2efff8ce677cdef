/*
 * Eight threads compress two inputs in alternation and compare each result with bytes made
 * beforehand on one thread, so any state leaking between encoders shows as a difference.
 */
#include "raster/deflate/Deflate.h"

#include "InflateHelper.h"
#include "TestInputs.h"

#include <gtest/gtest.h>

#include <thread>

namespace Varno::Common::Deflate {
namespace {

using Testing::Compress;
using Testing::PictureBytes;
using Testing::SkewedBytes;

// Encoders on different threads share only the pool of spare states.
TEST(DeflateEncoder, ThreadsCompressingAtOnceGetTheirOwnBytes) {
    const std::vector<uint8_t> inputs[2] = {PictureBytes(37, 333, 51), SkewedBytes(400000, 52)};
    const std::vector<uint8_t> expected[2] = {Compress(inputs[0], {}, 1000), Compress(inputs[1])};
    // One counter per thread, so no lock is needed; they are read after the joins.
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                // Neighbouring threads start on different inputs and swap every round.
                const int k = (t + round) % 2;
                if (Compress(inputs[k], {1000}, k == 0 ? 1000 : 0) != expected[k]) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

} // namespace
} // namespace Varno::Common::Deflate
