// Facade grids on two threads that take turns, each with symbols of other
// sizes than the other's last one, while the empty text's stored symbols are
// made on first use: every grid equals the one made on one thread alone.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "encoder/QRCodeSymbol.h"

using namespace Varno::Common::QRCode;

namespace {

struct TCase {
    std::u16string Text;
    uint8_t Encoding;
    int32_t Zone;
};

std::vector<uint8_t> Grid(const TCase& c) {
    std::vector<uint8_t> cells;
    const int32_t rows = TQRCodeSymbol::WriteGrid(
        c.Text, c.Encoding, c.Zone,
        [](void* context, size_t bytes) {
            auto& out = *static_cast<std::vector<uint8_t>*>(context);
            out.assign(bytes, 0xAA);
            return out.data();
        },
        &cells);
    cells.push_back(static_cast<uint8_t>(rows)); // the side is part of the answer
    return cells;
}

} // namespace

TEST(FacadeThreads, TwoThreadsInTurnGetTheGridsOfOneThreadAlone) {
    const std::vector<TCase> cases = {
        {std::u16string(2900, u'x'), 4, 0},
        {u"", 1, 4},
        {u"HELLO", 2, 1},
        {std::u16string(700, u'9'), 1, 3},
        {u"", 5, 0},
        {u"\u00e9", 3, 2},
        {u"", 200, 6},
        {std::u16string(120, u'k'), 0, 4},
    };
    // Each thread walks the cases from another start, one case per turn.
    constexpr int kTurns = 48;
    std::vector<std::vector<uint8_t>> got[2];
    std::mutex lock;
    std::condition_variable turned;
    int turn = 0;
    auto run = [&](int self) {
        for (int k = 0; k < kTurns / 2; ++k) {
            {
                std::unique_lock<std::mutex> guard(lock);
                turned.wait(guard, [&] { return turn % 2 == self; });
            }
            got[self].push_back(Grid(cases[static_cast<size_t>(k * 3 + self * 5) % cases.size()]));
            {
                std::lock_guard<std::mutex> guard(lock);
                ++turn;
            }
            turned.notify_all();
        }
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();

    for (int self = 0; self < 2; ++self) {
        ASSERT_EQ(got[self].size(), static_cast<size_t>(kTurns / 2));
        for (int k = 0; k < kTurns / 2; ++k) {
            const size_t i = static_cast<size_t>(k * 3 + self * 5) % cases.size();
            ASSERT_EQ(got[self][static_cast<size_t>(k)], Grid(cases[i])) << "thread " << self << ", case " << i;
        }
    }
}
