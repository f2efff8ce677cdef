// Many encoder objects on many threads at once, while the shared caches
// (feedback tables, version layouts, mask grids) are built on first use.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "encoder/Encoder.h"

using namespace Varno::Common::QRCode;

namespace {

std::vector<uint8_t> Encode(const std::u16string& text) {
    TEncoder encoder;
    TQRCode code;
    encoder.EncodeText(text, qrAuto, TErrorCorrectionLevel(1), code);
    return code.Matrix()->Cells();
}

} // namespace

TEST(EncoderThreads, ConcurrentEncodingsAgreeWithSerialOnes) {
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < 24; ++i)
        texts.push_back(std::u16string(static_cast<size_t>(1 + i * 97), static_cast<char16_t>(u'a' + i)));
    std::vector<std::vector<std::vector<uint8_t>>> results(8, std::vector<std::vector<uint8_t>>(texts.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < texts.size(); ++k) {
                const size_t i = (k + 5 * t) % texts.size(); // different first versions per thread
                results[t][i] = Encode(texts[i]);
            }
        });
    for (auto& th : threads) th.join();
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::vector<uint8_t> serial = Encode(texts[i]);
        for (size_t t = 0; t < results.size(); ++t) ASSERT_EQ(results[t][i], serial) << "text " << i << " thread " << t;
    }
}
