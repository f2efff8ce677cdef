#include "PartFiles.h"

#include <memory>
#include <vector>

#include "OutputWriter.h"
#include "foundation/streams/PathText.h"
#include "generator/Destination.h"

namespace Tessera::Tool {
namespace {

// A file destination whose commit waits until every part is written, so that
// a part that cannot be written leaves every target as it was.
class TCommitLater final : public QRCodeGenerator::IDestination {
public:
    explicit TCommitLater(QRCodeGenerator::TFileDestination& file) : FFile(file) {}
    Varno::Common::Streams::TStream& Open() override { return FFile.Open(); }
    void Commit() override {}

private:
    QRCodeGenerator::TFileDestination& FFile;
};

} // namespace

std::string PartFileName(const std::string& output, int32_t index) {
    const std::string extension = FileExtension(output);
    const size_t stem = extension.empty() ? output.size() : output.size() - extension.size() - 1;
    const char digits[] = {static_cast<char>('0' + (index + 1) / 10), static_cast<char>('0' + (index + 1) % 10), 0};
    return output.substr(0, stem) + "-" + digits + output.substr(stem);
}

void WriteParts(QRCodeGenerator::TQCodeGenerator generator, int32_t count, TOutputType type, const std::string& output,
                int32_t scale) {
    auto options = generator.GetOptions();
    options.AppendCount = count;
    options.AppendIndex = 0;
    generator.SetOptions(options);
    (void)generator.GetSymbolInfo(); // raises for a text that cannot be divided, before any file
    std::vector<std::unique_ptr<QRCodeGenerator::TFileDestination>> files;
    for (int32_t index = 0; index < count; ++index) {
        options.AppendIndex = index;
        generator.SetOptions(options);
        files.push_back(std::make_unique<QRCodeGenerator::TFileDestination>(
            Varno::Common::Streams::Utf8ToPath(PartFileName(output, index))));
        TCommitLater destination(*files.back());
        WritePicture(generator, type, destination, scale);
    }
    for (const auto& file : files) file->Commit();
}

} // namespace Tessera::Tool
