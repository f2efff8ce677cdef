/*
 * Builds small PE and ELF images in memory, writes them to a scratch folder and checks the machine
 * code that GetFileMachine reads from them. ELF machines are expected as their PE counterparts,
 * and 0 stands for a file that is no recognised program. The builders can also produce cut-off
 * files and bad offsets, so the limits of the reader are tested along with its results. The
 * running test program serves as a real sample, and a missing file must raise instead of giving 0.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FileToolsTestSupport.h"
#include "foundation/filetools/FileMachine.h"
#include "foundation/streams/Stream.h"
#include "ExpectThrow.h"

using namespace TesseraTest;
using Varno::Common::FileTools::BuildMachine;
using Varno::Common::FileTools::GetFileMachine;
using Varno::Common::Streams::EFOpenError;

namespace fs = std::filesystem;

namespace {

// Stores 62 (0x3E) as 3E 00, or as 00 3E with bigEndian. Both bytes must lie inside the vector,
// which is not grown.
void Put16(std::vector<uint8_t>& file, std::size_t at, uint16_t value, bool bigEndian = false) {
    file[at + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(value);
    file[at + (bigEndian ? 0 : 1)] = static_cast<uint8_t>(value >> 8);
}

// Little-endian. The unsigned cast gives a negative offset its two's complement bytes: -8 becomes
// F8 FF FF FF.
void Put32(std::vector<uint8_t>& file, std::size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// A DOS header with the NT headers at peOffset: "PE\0\0" and the machine.
std::vector<uint8_t> PeFile(uint16_t machine, int32_t peOffset = 0x80, std::size_t size = 0x80 + 248 + 16) {
    std::vector<uint8_t> file(size, 0);
    file[0] = 'M';
    file[1] = 'Z';
    // Stored even when it points outside the file, since that is what the bad-offset cases need.
    // The field ends at byte 63, so size must be at least 64.
    Put32(file, 60, peOffset);
    // The sign is tested first because a small negative value cast to size_t could wrap around to
    // a valid-looking sum: -4 plus 6 gives 2.
    if (peOffset >= 0 && static_cast<std::size_t>(peOffset) + 6 <= size) {
        std::memcpy(file.data() + peOffset, "PE\0\0", 4);
        Put16(file, static_cast<std::size_t>(peOffset) + 4, machine);
    }
    return file;
}

// The ELF identification and e_machine, in the given class and byte order.
std::vector<uint8_t> ElfFile(uint16_t machine, bool elf64, bool bigEndian, std::size_t size = 64) {
    std::vector<uint8_t> file(size, 0);
    const uint8_t ident[] = {
        0x7F, 'E', 'L', 'F', static_cast<uint8_t>(elf64 ? 2 : 1), static_cast<uint8_t>(bigEndian ? 2 : 1), 1};
    // Copies no more than the file holds, so a size below the 7 identification bytes is allowed.
    std::memcpy(file.data(), ident, std::min(sizeof ident, size));
    // The machine field takes bytes 18 and 19, so a file of 19 bytes gets the identification only.
    if (size >= 20) {
        Put16(file, 16, 3, bigEndian); // ET_DYN
        Put16(file, 18, machine, bigEndian);
    }
    return file;
}

std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

} // namespace

TEST(FileMachine, ReadsTheMachineOfPeAndElfFiles) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Content;
        uint16_t Expected;
    };
    // The NT headers end at 0x80 + 248 = 376: a file of 377 bytes is accepted, one of 376 is not.
    // The text case starts with MZ but has 58 bytes, so it ends before the offset field at 60.
    const TCase cases[] = {
        {"pe-x64", PeFile(0x8664), 0x8664},
        {"pe-x86", PeFile(0x014C), 0x014C},
        {"pe-arm64", PeFile(0xAA64), 0xAA64},
        {"pe-headers-end-one-byte-inside", PeFile(0x8664, 0x80, 0x80 + 248 + 1), 0x8664},
        // The NT headers must lie wholly before the end of the file.
        {"pe-headers-reach-the-end", PeFile(0x8664, 0x80, 0x80 + 248), 0},
        {"pe-offset-negative", PeFile(0x8664, -8), 0},
        {"pe-offset-beyond-the-file", PeFile(0x8664, 0x10000), 0},
        {"mz-only-64-bytes", PeFile(0x8664, 0x80, 64), 0},
        {"elf64-x86-64", ElfFile(62, true, false), 0x8664},
        {"elf32-i386", ElfFile(3, false, false), 0x014C},
        {"elf64-aarch64", ElfFile(183, true, false), 0xAA64},
        {"elf64-big-endian-x86-64", ElfFile(62, true, true), 0x8664},
        {"elf64-ppc64", ElfFile(21, true, true), 0}, // no PE counterpart
        {"elf-truncated", ElfFile(62, true, false, 19), 0},
        {"text", Text("MZ is how this text starts, but it is no program at all..."), 0},
        {"empty", {}, 0},
        {"one-byte", Text("M"), 0},
    };
    TScratchFolder folder;
    for (const TCase& c : cases) {
        const fs::path path = folder.Path() / c.Name;
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // and flushes its content before it is read back.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.Content.data()), static_cast<std::streamsize>(c.Content.size()));
        EXPECT_EQ(GetFileMachine(U16(path)), c.Expected) << c.Name;
    }
}

TEST(FileMachine, TheTestProgramIsBuiltForThisMachine) {
    const std::u16string self = SystemFileToolsPlatform().ExecutablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(GetFileMachine(self), BuildMachine());
#if defined(__x86_64__)
    // A fixed value on this platform, because the comparison above would also hold if both sides
    // were wrong in the same way.
    EXPECT_EQ(BuildMachine(), 0x8664);
#endif
}

TEST(FileMachine, AFileThatCannotBeOpenedRaises) {
    TScratchFolder folder;
    const fs::path missing = folder.Path() / "missing.dll";
    ASSERT_TRUE(TesseraTest::Throws<EFOpenError>(
        [&] { GetFileMachine(U16(missing)); },
        [&](const EFOpenError& e) {
            // A match at position 0 makes this a test of the beginning only; what follows the
            // quoted name is left open.
            EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + missing.string() + "\". ", 0), 0u)
                << e.what();
        }));
}
