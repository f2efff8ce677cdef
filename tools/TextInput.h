#pragma once
// The texts the tool reads: a whole file for -i, one line at a time for
// --batch. A text is at most kMaxTextBytes, far beyond what any symbol holds
// (7,089 digits), so that an endless input (a device, a pipe that never ends)
// ends in a message rather than in all of the memory.

#include <cstddef>
#include <fstream>
#include <istream>
#include <memory>
#include <string>

namespace Tessera::Tool {

constexpr std::size_t kMaxTextBytes = std::size_t{16} << 20;
constexpr const char* kMaxTextDescription = "16 MiB";

// text as UTF-16, for the generator. Raises std::runtime_error "the text is
// not valid UTF-8 (byte offset N)" for text that is not strict UTF-8.
std::u16string TextAsUtf16(const std::string& text);

// A file, or standard input for the name "-".
class TTextSource {
public:
    // what names the input in messages ("input file", "batch file"). Raises
    // std::runtime_error when the file cannot be opened.
    TTextSource(const std::string& name, const std::string& what);

    enum class TLineEnd { Drop, Keep };
    // All of the input, without one final line end ("\n" or "\r\n") unless
    // told to keep it. Raises std::runtime_error when it cannot be read or
    // holds more than kMaxTextBytes, having read at most kMaxTextBytes + 3 bytes.
    std::string ReadAll(TLineEnd lineEnd = TLineEnd::Drop);

    enum class TLine { Text, TooLong, End };
    // The next line without its line end. A line of more than kMaxTextBytes is
    // read past up to its end, without being kept, and comes back as TooLong.
    // Raises std::runtime_error when the input cannot be read.
    TLine ReadLine(std::string& line);

    // How messages name this input: standard input or what "NAME".
    const std::string& Description() const noexcept { return FDescription; }

private:
    [[noreturn]] void RaiseReadError() const;
    bool ReadFailed() const;

    std::string FDescription;
    std::ifstream FFile;
    std::istream* FStream;
    std::unique_ptr<char[]> FLine; // kMaxTextBytes + 2: the text, a '\r' and the terminating zero
};

} // namespace Tessera::Tool
