// Grids read on many threads at once, while the tables the reader works out
// once per version (stream cells, mask bits) are made on first use.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "GridFixtures.h"

#include "decoder/grid/GridDecode.h"

using namespace Varno::Common;

TEST(GridThreads, ConcurrentReadingsGiveTheText) {
    std::vector<QRDecoder::TModuleGrid> grids;
    std::vector<std::string> texts;
    for (int32_t version = 1; version <= 40; version += 3) {
        QRCode::TSymbolOptions o;
        o.FixedVersion = version;
        o.Level = version % 4;
        texts.push_back("threads " + std::to_string(version));
        grids.push_back(Testing::EncodedGrid(texts.back(), QRCode::qrAuto, o));
        if (version % 2 == 0) Testing::DamageCodeword(grids.back(), version, 0, 0x81, version % 4 == 0);
    }
    std::vector<std::vector<std::string>> read(8, std::vector<std::string>(grids.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < read.size(); ++t)
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < grids.size(); ++k) {
                const size_t i = (k + 3 * t) % grids.size(); // different first versions per thread
                const QRDecoder::TGridResult r = QRDecoder::DecodeGrid(grids[i]);
                read[t][i] =
                    r.Symbol ? r.Symbol->Text : "(failure " + std::to_string(static_cast<int>(r.Failure)) + ")";
            }
        });
    for (auto& th : threads) th.join();
    for (size_t t = 0; t < read.size(); ++t)
        for (size_t i = 0; i < grids.size(); ++i) ASSERT_EQ(read[t][i], texts[i]) << "thread " << t;
}
