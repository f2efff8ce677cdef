/*
 * Reads each picture file, decodes its symbols and prints them as text or JSON. ReadPictures
 * drives the run: for each file it calls ReadPictureFile, which loads a raster through Load and
 * hands it to the decoder. An exception from one file becomes a complaint on standard error and
 * the loop goes on, while a failure to write standard output ends the run with an exception.
 * Results go to standard output and complaints to standard error, so the two can be redirected
 * apart.
 */
#include "ReadPictures.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>
#include <stdexcept>

#include "SymbolJson.h"
#include "TextEscapes.h"
#include "foundation/streams/FileStream.h"
#include "foundation/streams/MemoryStream.h"
#include "foundation/streams/PathText.h"
#include "raster/Raster.h"
#include "shared/ToolMain.h"
#include "tools/ReaderNotes.h"

namespace Tessera::Tool::Read {

namespace {

namespace Streams = Varno::Common::Streams;
using Varno::Common::QRDecoder::TDecodedSymbol;
using Varno::Common::QRDecoder::TDecodeOptions;
using Varno::Common::Raster::TRaster;

// How a file is named in the lines and messages, as grep names it.
std::string ShownName(const std::string& file) { return file == "-" ? "(standard input)" : file; }

// All of a stream that cannot seek (standard input, a pipe, a device), up
// to the bound, into memory; read(buffer, size) gives the next bytes, 0 at the end.
template <typename TRead>
void ReadWhole(const std::string& what, TRead&& read, Streams::TMemoryStream& memory) {
    std::vector<char> buffer(std::size_t{1} << 16);
    std::size_t total = 0;
    for (std::size_t count; (count = read(buffer.data(), buffer.size())) > 0;) {
        total += count;
        // Tested before the block is stored, so memory never holds more than the bound. Exactly
        // 268435456 bytes (256 << 20) still pass; one more raises.
        if (total > kMaxStandardInputBytes)
            throw std::runtime_error(what + " holds more than " + kMaxStandardInputDescription);
        memory.WriteBuffer(buffer.data(), static_cast<int64_t>(count));
    }
    // Writing left the position at the end, and the picture has to be read from its first byte.
    memory.Seek(0, Streams::TSeekOrigin::soBeginning);
}

void Load(TRaster& raster, const std::string& file) {
    Streams::TMemoryStream memory;
    if (file == "-") {
        ReadWhole(
            "standard input", [](char* buffer, std::size_t size) { return std::fread(buffer, 1, size, stdin); },
            memory);
        // fread gives 0 at the end of input and on an error alike, so ReadWhole stops the same way
        // for both; only ferror tells a broken read from a complete one.
        if (std::ferror(stdin)) throw std::runtime_error("cannot read standard input");
        raster.LoadFromStream(memory);
        return;
    }
    const std::filesystem::path path = Streams::Utf8ToPath(file);
    Streams::TFileStream input(path, Streams::fmOpenRead | Streams::fmShareDenyWrite);
    std::error_code error;
    // With the error_code overload a failed query raises nothing and returns false, so such a file
    // takes the path through memory.
    if (std::filesystem::is_regular_file(path, error)) {
        raster.LoadFromStream(input);
        return;
    }
    // The readers seek: a pipe or a device is read into memory first.
    ReadWhole(
        "the file",
        [&](char* buffer, std::size_t size) {
            // size is that of the 64 KiB buffer in ReadWhole, so it fits an int32_t.
            return static_cast<std::size_t>(input.Read(buffer, static_cast<int32_t>(size)));
        },
        memory);
    raster.LoadFromStream(memory);
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// A reader's message may run over lines ("Invalid image format.\r\nSignature:
// ..."); each file's complaint is one line.
std::string OneLine(const std::string& message) {
    std::string line;
    for (std::size_t i = 0; i < message.size(); ++i) {
        // The '\r' of a "\r\n" pair is dropped and its '\n' becomes the space, so "a\r\nb" gives
        // "a b" with one space. A '\r' or '\n' on its own becomes a space too.
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
        line += message[i] == '\n' || message[i] == '\r' ? ' ' : message[i];
    }
    return line;
}

// Escapes the name but prints message as it is, so the caller must pass a message that is already
// one line.
void Complain(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "tessera-read: %s: %s\n", OneLineText(ShownName(file)).c_str(), message.c_str());
}

} // namespace

std::vector<TDecodedSymbol> ReadPictureFile(const std::string& file, const TDecodeOptions& options) {
    TRaster raster;
    Load(raster, file);
    if (!raster.HasImage()) throw std::runtime_error("no picture was read");
    return Varno::Common::QRDecoder::DecodeRaster(raster, options);
}

int ReadPictures(const TReadOptions& options) {
    TDecodeOptions decode;
    decode.TryLightOnDark = options.LightOnDark;
    decode.TryMirrored = options.Mirrored;
    decode.MaxSymbols = options.MaxSymbols;
    bool everyFileGaveOne = true;
    for (const std::string& file : options.Files) {
        ShowReaderNotes("tessera-read", OneLineText(ShownName(file)));
        std::vector<TDecodedSymbol> symbols;
        try {
            symbols = ReadPictureFile(file, decode);
        } catch (const std::exception& error) {
            everyFileGaveOne = false;
            const std::string message = OneLine(error.what());
            Complain(file, message);
            if (options.Json) Print(ErrorJson(ShownName(file), message));
            continue;
        }
        // This does not skip the file: with --json it still gets its line, with an empty "symbols"
        // array, although the exit status will be 1.
        if (symbols.empty()) {
            everyFileGaveOne = false;
            Complain(file, "no QR code found");
        }
        if (options.Json) {
            Print(SymbolsJson(ShownName(file), symbols));
            continue;
        }
        // Name and text are escaped separately before they are joined, so a line feed in either
        // cannot split the output line.
        const std::string prefix = options.ShowFileNames() ? OneLineText(ShownName(file)) + ": " : std::string();
        for (const TDecodedSymbol& symbol : symbols) Print(prefix + OneLineText(symbol.Text));
    }
    // Output is buffered, so a full disk may show only at the flush; ferror also reports a write
    // that failed earlier in the loop, where the results of fwrite and fputc are not looked at.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw std::runtime_error("cannot write to standard output");
    return everyFileGaveOne ? kExitSuccess : kExitFailure;
}

} // namespace Tessera::Tool::Read
