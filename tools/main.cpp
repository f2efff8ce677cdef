// tessera: QR code symbols from the command line.

#include <algorithm>
#include <cstdio>

#include "Batch.h"
#include "CommandLine.h"
#include "Console.h"
#include "LeftOutNote.h"
#include "OutputWriter.h"
#include "StandardOutputStream.h"
#include "TextInput.h"
#include "foundation/smp/SMPThread.h"
#include "foundation/streams/PathText.h"
#include "tools/StartedModules.h"
#include "tools/StartupTables.h"
#include "shared/ToolMain.h"

namespace {

using namespace Tessera::Tool;
using Varno::Common::Streams::Utf8ToPath;

QRCodeGenerator::TQCodeGenerator MakeGenerator(const TOptions& options) {
    QRCodeGenerator::TQCodeGenerator generator;
    if (options.Size) generator.SetSize(*options.Size);
    if (options.QuietZone) generator.SetQuietZone(*options.QuietZone);
    if (options.Encoding) generator.SetEncoding(*options.Encoding);
    if (options.Color) generator.SetColor(*options.Color);
    if (options.Background) generator.SetBackgroundColor(*options.Background);
    return generator;
}

int RunBatchMode(const TOptions& options, const QRCodeGenerator::TQCodeGenerator& generator) {
    if (options.Text || options.Input) throw TUsageError("--batch takes its texts from its file, not from TEXT or -i");
    if (!options.Output || *options.Output == "-") throw TUsageError("--batch needs an output folder (-o FOLDER)");
    TBatchJob job;
    job.ListFile = *options.Batch;
    job.Folder = *options.Output;
    job.Type = options.Type.value_or(TOutputType::Png);
    // Without -j, one worker per processor the process may run on.
    const int32_t workers = options.Jobs.value_or(Varno::Common::SMP::TSMPThread::RecommendedThreadCount());
    job.Workers = static_cast<unsigned>(std::clamp(workers, 1, kMaxJobs));
    job.ShowProgress = Console::IsTerminal(2);
    return RunBatch(generator, job);
}

int RunSingle(const TOptions& options, QRCodeGenerator::TQCodeGenerator& generator) {
    if (options.Text && options.Input) throw TUsageError("give either TEXT or -i FILE, not both");
    if (!options.Text && !options.Input) throw TUsageError("no text given (TEXT or -i FILE)");

    const std::string text = options.Text ? *options.Text : TTextSource(*options.Input, "input file").ReadAll();
    std::u16string data = TextAsUtf16(text);
    // The symbol is made of what the mode carries; the user learns what it could not.
    if (options.Encoding)
        if (const auto note = LeftOutNote(data, *options.Encoding))
            std::fprintf(stderr, "tessera: %s\n", note->c_str());
    generator.SetData(std::move(data));

    const bool toStandardOutput = !options.Output || *options.Output == "-";
    TOutputType type = TOutputType::Png;
    if (options.Type)
        type = *options.Type;
    else if (!toStandardOutput)
        type = TypeFromFileName(*options.Output).value_or(TOutputType::Png);

    if (toStandardOutput) {
        const bool picture = type == TOutputType::Png || type == TOutputType::Bmp;
        if (picture && !options.Output && Console::IsTerminal(1))
            throw TUsageError("a picture is not written to a terminal: give -o FILE, -o - or -t utf8");
        TStandardOutputStream stream;
        QRCodeGenerator::TStreamDestination destination(stream);
        WritePicture(generator, type, destination);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw std::runtime_error("cannot write to standard output");
        return kExitSuccess;
    }
    QRCodeGenerator::TFileDestination destination(Utf8ToPath(*options.Output));
    WritePicture(generator, type, destination);
    return kExitSuccess;
}

} // namespace

int main(int argc, char** argv) {
    Console::UseBinaryStandardStreams();
    return RunTool("tessera", [&] {
        using namespace Varno::Common::Startup;
        const TStartedModules modules(ToolModules, {false, 0, ProgramPath(argc, argv)});
        const TOptions options = ParseCommandLine(Console::Arguments(argc, argv));
        if (options.Help) {
            std::fputs(UsageText(), stdout);
            return kExitSuccess;
        }
        if (options.Version) {
            std::printf("tessera %s\n", TESSERA_VERSION);
            return kExitSuccess;
        }
        QRCodeGenerator::TQCodeGenerator generator = MakeGenerator(options);
        if (options.Batch) return RunBatchMode(options, generator);
        return RunSingle(options, generator);
    });
}
