/*
 * Holds a finished picture in memory, reads it back and passes it on only if it shows the expected
 * text. TextAsRead works out that text from the generator, TVerifiedDestination does the check in
 * Commit, and a shared TVerifyCost sums the time for PrintSummary.
 */
#include "VerifiedPicture.h"

#include <chrono>
#include <cstdio>
#include <span>

#include "ReadBack.h"
#include "encoder/Fnc1.h"
#include "encoder/ModeChoice.h"
#include "encoder/Segment.h"
#include "foundation/strings/Utf16.h"

namespace Tessera::Tool {

namespace QR = Varno::Common::QRCode;

std::string TextAsRead(const QRCodeGenerator::TQCodeGenerator& generator) {
    const std::u16string& data = generator.GetData();
    auto encoding =
        static_cast<QR::TQRCodeEncoding>(QR::Fnc1DataEncoding(generator.GetEncoding(), generator.GetOptions().Fnc1));
    // The mode is chosen from the whole data first, then each UTF-16 unit is kept or dropped under
    // that same mode and encoding.
    const QR::TMode mode = QR::Fast::ChooseMode(data, encoding);
    std::u16string kept;
    kept.reserve(data.size());
    for (const char16_t unit : data)
        if (QR::Fast::Carries(unit, mode, encoding)) kept.push_back(unit);
    return Varno::Common::Strings::Utf16ToUtf8(kept);
}

// With 4 pictures, 2e9 ns of reading back and 8e9 ns of lines it prints 2.000 s, 500.00 ms each
// and 25 %. Both divisions are guarded, so no pictures or no line time prints 0.
void TVerifyCost::PrintSummary() const noexcept {
    const std::size_t pictures = Pictures();
    const auto readBack = static_cast<double>(FReadBackNanoseconds.load());
    const auto lines = static_cast<double>(FLineNanoseconds.load());
    std::fprintf(
        stderr, "tessera: verify: %zu picture%s read back in %.3f s (%.2f ms each, %.0f %% of the workers' time)\n",
        pictures, pictures == 1 ? "" : "s", readBack / 1e9,
        pictures ? readBack / 1e6 / static_cast<double>(pictures) : 0.0, lines > 0 ? 100 * readBack / lines : 0.0);
}

void TVerifiedDestination::Commit() {
    const auto* bytes = static_cast<const uint8_t*>(FPicture.GetMemory());
    {
        // Counted whether the picture passes or not.
        struct TTimed {
            TVerifyCost& Cost;
            const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
            // The destructor also runs while an exception from CheckReadBack unwinds. The
            // enclosing block ends before the target is opened, so writing the file is not counted
            // as reading back.
            ~TTimed() {
                const auto took = std::chrono::steady_clock::now() - Start;
                Cost.AddReadBack(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
            }
        } timed{FCost};
        CheckReadBack(std::span<const uint8_t>(bytes, static_cast<std::size_t>(FPicture.GetSize())), FText);
    }
    FTarget.Open().WriteBuffer(bytes, FPicture.GetSize());
    FTarget.Commit();
}

} // namespace Tessera::Tool
