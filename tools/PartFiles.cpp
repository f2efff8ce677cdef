#include "PartFiles.h"

#include "OutputWriter.h"
#include "foundation/streams/PathText.h"
#include "generator/Destination.h"

namespace Tessera::Tool {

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
    for (int32_t index = 0; index < count; ++index) {
        options.AppendIndex = index;
        generator.SetOptions(options);
        QRCodeGenerator::TFileDestination destination(Varno::Common::Streams::Utf8ToPath(PartFileName(output, index)));
        WritePicture(generator, type, destination, scale);
    }
}

} // namespace Tessera::Tool
