// tessera: QR code symbols from the command line.

#include <algorithm>
#include <cstdio>

#include "Batch.h"
#include "CommandLine.h"
#include "Console.h"
#include "LeftOutNote.h"
#include "OutputWriter.h"
#include "PartFiles.h"
#include "ReadBack.h"
#include "StandardOutputStream.h"
#include "TextInput.h"
#include "encoder/Fnc1.h"
#include "encoder/Gs1ElementString.h"
#include "foundation/smp/SMPThread.h"
#include "foundation/streams/PathText.h"
#include "tools/StartedModules.h"
#include "tools/StartupTables.h"
#include "shared/ToolMain.h"

namespace {

using namespace Tessera::Tool;
using Varno::Common::Streams::Utf8ToPath;

// Sets only what the command line gave, so everything else keeps its default. Single and batch
// runs both start from this generator.
QRCodeGenerator::TQCodeGenerator MakeGenerator(const TOptions& options) {
    // The scale is not stored in the generator: it travels separately to WritePicture, WriteParts
    // or the batch job, with 0 for not given.
    if (options.Size && options.Scale) throw TUsageError("give either -s (the picture side) or --scale, not both");
    QRCodeGenerator::TQCodeGenerator generator;
    if (options.Size) generator.SetSize(*options.Size);
    if (options.QuietZone) generator.SetQuietZone(*options.QuietZone);
    if (options.Encoding) generator.SetEncoding(*options.Encoding);
    QRCodeGenerator::TPictureOptions picture;
    if (options.Color) {
        generator.SetColor(options.Color->Color);
        picture.ColorAlpha = options.Color->Alpha;
    }
    if (options.Background) {
        generator.SetBackgroundColor(options.Background->Color);
        picture.BackgroundAlpha = options.Background->Alpha;
    }
    picture.Dpi = options.Dpi.value_or(0);
    picture.SvgModuleUnits = options.SvgModuleUnits;
    generator.SetPictureOptions(picture);
    Varno::Common::QRCode::TSymbolOptions symbol;
    // value_or with the field itself leaves the library's default in place when the option is
    // absent.
    symbol.Level = options.Level.value_or(symbol.Level);
    symbol.BoostLevel = options.Boost;
    symbol.MinVersion = options.MinVersion.value_or(symbol.MinVersion);
    symbol.Mask = options.Mask.value_or(symbol.Mask);
    symbol.OptimalSegments = options.Optimize;
    symbol.Eci = options.Eci;
    symbol.Micro = options.Micro;
    if (options.Fnc1Second) {
        symbol.Fnc1 = Varno::Common::QRCode::kFnc1Second;
        symbol.ApplicationIndicator = *options.Fnc1Second;
    }
    generator.SetOptions(symbol);
    return generator;
}

// The type -t names, else the one of the file's extension (an extension the
// tool cannot write is refused rather than given a PNG), else PNG.
TOutputType ChooseType(const TOptions& options, bool toStandardOutput) {
    // An explicit -t wins over the name: "-t png -o code.jpg" writes a PNG, "-o code.jpg" alone is
    // refused, and "-o code" gives a PNG.
    if (options.Type) return *options.Type;
    // Has to come before the lines that dereference Output, which may be unset when the picture
    // goes to standard output.
    if (toStandardOutput) return TOutputType::Png;
    if (const auto type = TypeFromFileName(*options.Output)) return *type;
    const std::string extension = FileExtension(*options.Output);
    if (!extension.empty())
        throw TUsageError("cannot write ." + extension + " files ('" + *options.Output +
                          "'): the tool writes .png, .bmp, .svg, .eps and .txt; give -t TYPE for another name");
    return TOutputType::Png;
}

// TEXT, the file of -i, or standard input when it is no terminal: then all
// of it, a final line end included, as qrencode reads it.
std::string ReadText(const TOptions& options) {
    if (options.Text && options.Input) throw TUsageError("give either TEXT or -i FILE, not both");
    if (options.Text) return *options.Text;
    if (options.Input) return TTextSource(*options.Input, "input file").ReadAll();
    // Asked before reading, as the tool would otherwise sit waiting for typed input without a
    // word.
    if (Console::IsTerminal(0)) throw TUsageError("no text given (TEXT, -i FILE or text piped to standard input)");
    // Keep leaves a final line end in the data, so "abc\n" from a pipe encodes four characters.
    std::string text = TTextSource("-", "input").ReadAll(TTextSource::TLineEnd::Keep);
    if (text.empty()) throw TUsageError("no text given: standard input is empty (give TEXT or -i FILE)");
    return text;
}

// What --verify can read back: QR symbols in PNG and BMP pictures.
void RequireReadBack(const TOptions& options, const QRCodeGenerator::TQCodeGenerator& generator) {
    if (!CanReadBack()) throw TUsageError(kNoReadBack);
    // The same default as job.Type in RunBatchMode; the two must agree, or the check would judge
    // another type than the one written.
    const TOutputType type = options.Type.value_or(TOutputType::Png);
    if (type == TOutputType::Svg || type == TOutputType::Eps)
        throw TUsageError(std::string("--verify reads back PNG and BMP pictures: ") +
                          (type == TOutputType::Svg ? "SVG" : "EPS") + " cannot be read back from pixels");
    if (type != TOutputType::Png && type != TOutputType::Bmp)
        throw TUsageError("--verify reads back PNG and BMP pictures: text output cannot be read back from pixels");
    if (generator.GetOptions().Micro != Varno::Common::QRCode::kMicroOff)
        throw TUsageError("--verify reads QR codes back; Micro QR symbols (--micro, --micro-auto) cannot be read back");
}

// Refuses the options that contradict a batch before any work starts, then copies the rest into
// the job. The generator is const here: what MakeGenerator set holds for the whole batch.
int RunBatchMode(const TOptions& options, const QRCodeGenerator::TQCodeGenerator& generator) {
    if (options.Text || options.Input) throw TUsageError("--batch takes its texts from its file, not from TEXT or -i");
    if (options.Parts) throw TUsageError("--parts makes the symbols of one text: not with --batch");
    // "-" is refused as well: a batch writes into a folder, not to one stream.
    if (!options.Output || *options.Output == "-") throw TUsageError("--batch needs an output folder (-o FOLDER)");
    if (options.Gs1) throw TUsageError("--gs1 takes one TEXT, not a --batch file");
    if (options.Verify) RequireReadBack(options, generator);
    TBatchJob job;
    job.ListFile = *options.Batch;
    job.Folder = *options.Output;
    job.Type = options.Type.value_or(TOutputType::Png);
    job.Scale = options.Scale.value_or(0);
    // Without -j, one worker per processor the process may run on.
    const int32_t workers = options.Jobs.value_or(Varno::Common::SMP::TSMPThread::RecommendedThreadCount());
    // Keeps the count between 1 and kMaxJobs whether it came from -j or from the processor count,
    // which also makes the cast to unsigned harmless.
    job.Workers = static_cast<unsigned>(std::clamp(workers, 1, kMaxJobs));
    // Progress is shown only when standard error is a terminal, so a redirected log stays free of
    // it.
    job.ShowProgress = Console::IsTerminal(2);
    job.Verify = options.Verify;
    return RunBatch(generator, job);
}

// The element string of the GS1 data, FNC1 in first position set; a malformed one fails with its AI and fault.
std::u16string Gs1Data(const std::string& bracketed, QRCodeGenerator::TQCodeGenerator& generator) {
    auto parsed = Varno::Common::QRCode::Gs1::ParseBracketed(bracketed);
    // Thrown as a runtime_error, not a TUsageError: the fault lies in the data, not in the
    // options.
    if (!parsed.Error.empty()) throw std::runtime_error(parsed.Error);
    // Starts from the options already set, so level, mask and the others survive and only Fnc1
    // changes. First position replaces a second position set by MakeGenerator.
    Varno::Common::QRCode::TSymbolOptions symbol = generator.GetOptions();
    symbol.Fnc1 = Varno::Common::QRCode::kFnc1First;
    generator.SetOptions(symbol);
    return std::move(parsed.Text);
}

// Takes the generator by reference because the GS1 path changes its options and the text is stored
// in it. The output type is settled before the text is read, so an extension that cannot be
// written is refused without consuming standard input.
int RunSingle(const TOptions& options, QRCodeGenerator::TQCodeGenerator& generator) {
    const bool toStandardOutput = !options.Output || *options.Output == "-";
    if (options.Parts && toStandardOutput)
        throw TUsageError("--parts needs -o NAME: the symbols go to NAME-01 .. beside it");
    const TOutputType type = ChooseType(options, toStandardOutput);
    // Must run before the note below: Gs1Data sets the Fnc1 that LeftOutNote's encoding is worked
    // out from.
    std::u16string data = options.Gs1 ? Gs1Data(ReadText(options), generator) : TextAsUtf16(ReadText(options));
    // The symbol is made of what the mode carries; the user learns what it could not.
    if (options.Encoding)
        if (const auto note = LeftOutNote(
                data, Varno::Common::QRCode::Fnc1DataEncoding(*options.Encoding, generator.GetOptions().Fnc1)))
            std::fprintf(stderr, "tessera: %s\n", note->c_str());
    // Moves the text away, so the note above has to be made first.
    generator.SetData(std::move(data));

    if (toStandardOutput) {
        const bool picture = type == TOutputType::Png || type == TOutputType::Bmp;
        // Only a missing -o is stopped here; an explicit "-o -" sends the picture even to a
        // terminal. SVG, EPS and text are not held back.
        if (picture && !options.Output && Console::IsTerminal(1))
            throw TUsageError("a picture is not written to a terminal: give -o FILE, -o - or -t utf8");
        TStandardOutputStream stream;
        QRCodeGenerator::TStreamDestination destination(stream);
        WritePicture(generator, type, destination, options.Scale.value_or(0));
        // Buffered output may fail only when it is flushed, for example on a full disk, so success
        // is reported only after the flush and the stream's error flag have been checked.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw std::runtime_error("cannot write to standard output");
        return kExitSuccess;
    }
    if (options.Parts) {
        WriteParts(generator, *options.Parts, type, *options.Output, options.Scale.value_or(0));
        return kExitSuccess;
    }
    QRCodeGenerator::TFileDestination destination(Utf8ToPath(*options.Output));
    WritePicture(generator, type, destination, options.Scale.value_or(0));
    return kExitSuccess;
}

} // namespace

int main(int argc, char** argv) {
    Console::UseBinaryStandardStreams();
    return RunTool("tessera", [&] {
        using namespace Varno::Common::Startup;
        // A local of the whole lambda, declared first: it is destroyed after the options and the
        // generator, on an exception too.
        const TStartedModules modules(ToolModules, {false, 0, ProgramPath(argc, argv)});
        const TOptions options = ParseCommandLine(Console::Arguments(argc, argv));
        // Help and version come before MakeGenerator, so they answer even beside options that
        // contradict each other, such as -s with --scale.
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
        // Reached only without --batch, since RunBatchMode has handled --verify there.
        if (options.Verify) throw TUsageError("--verify checks the pictures of --batch: give --batch FILE");
        return RunSingle(options, generator);
    });
}
