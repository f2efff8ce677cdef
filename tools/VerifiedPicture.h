#pragma once
// --verify: each picture of a batch read back from its bytes before it is
// written, so that a picture whose pixels do not give its text never reaches
// its file.

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"

namespace Tessera::Tool {

// The text a reader shows for the generator's symbol, in UTF-8: the
// characters of the data that its encoding and mode carry (-e numeric keeps
// the digits ...), a lone surrogate as U+FFFD, without the byte order mark of
// utf-8-bom; FNC1's group separators as they are.
std::string TextAsRead(const QRCodeGenerator::TQCodeGenerator& generator);

// What verification cost a batch: pictures read back and the time it took,
// against the time the workers spent on their lines, both summed over the
// workers.
class TVerifyCost {
public:
    void AddReadBack(int64_t nanoseconds) noexcept {
        FPictures.fetch_add(1);
        FReadBackNanoseconds.fetch_add(nanoseconds);
    }
    // A line's whole work, its reading back included.
    void AddLine(int64_t nanoseconds) noexcept { FLineNanoseconds.fetch_add(nanoseconds); }
    std::size_t Pictures() const noexcept { return FPictures.load(); }
    // "tessera: verify: N pictures read back in S s (M ms each, P % of the
    // workers' time)" on standard error.
    void PrintSummary() const noexcept;

private:
    std::atomic<std::size_t> FPictures{0};
    std::atomic<int64_t> FReadBackNanoseconds{0};
    std::atomic<int64_t> FLineNanoseconds{0};
};

// A destination that holds the picture in memory; Commit reads it back
// (CheckReadBack, ReadBack.h) and only when it gives text writes it to target
// and commits that. A picture that fails raises CheckReadBack's error, and
// target is never opened: no file is made or replaced.
class TVerifiedDestination final : public QRCodeGenerator::IDestination {
public:
    TVerifiedDestination(QRCodeGenerator::IDestination& target, std::string text, TVerifyCost& cost)
        : FTarget(target), FText(std::move(text)), FCost(cost) {}
    Varno::Common::Streams::TStream& Open() override { return FPicture; }
    void Commit() override;

private:
    QRCodeGenerator::IDestination& FTarget;
    const std::string FText;
    TVerifyCost& FCost;
    Varno::Common::Streams::TMemoryStream FPicture;
};

} // namespace Tessera::Tool
