#include "foundation/filetools/FileMachine.h"

#include <algorithm>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/core/MessageSink.h"
#include "foundation/filetools/FileToolsPlatform.h"
#include "foundation/streams/FileStream.h"

namespace Varno::Common::FileTools {

namespace {

constexpr int kDosHeaderSize = 64;
constexpr int kNtHeadersSize = 248;
constexpr int kDosHeaderOffsetField = 60;

#ifdef _WIN32
constexpr bool kRecognizesElf = false;
#else
constexpr bool kRecognizesElf = true;
#endif

// ELF e_machine values and their PE machine codes.
uint16_t PeMachineOfElf(uint16_t elfMachine, bool elf64) {
    switch (elfMachine) {
    case 3: return kMachineI386;                                // EM_386
    case 40: return kMachineArm;                                // EM_ARM
    case 62: return kMachineAmd64;                              // EM_X86_64
    case 183: return kMachineArm64;                             // EM_AARCH64
    // RISC-V has one ELF number for both widths, so the file's class decides.
    case 243: return elf64 ? kMachineRiscV64 : kMachineRiscV32; // EM_RISCV
    default: return kMachineUnknown;
    }
}

uint16_t ElfMachine(const uint8_t* header, int64_t length) {
    // e_ident (16 bytes), e_type (2), e_machine (2) in the file's byte order.
    if (length < 20 || header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') return 0;
    const bool elf64 = header[4] == 2;
    const uint8_t byteOrder = header[5];
    if (byteOrder == 1) return PeMachineOfElf(Bytes::LoadLittle<uint16_t>(header + 18), elf64);
    if (byteOrder == 2) return PeMachineOfElf(Bytes::LoadBig<uint16_t>(header + 18), elf64);
    return 0;
}

} // namespace

uint16_t BuildMachine() noexcept {
#if defined(__x86_64__) || defined(_M_X64)
    return kMachineAmd64;
#elif defined(__i386__) || defined(_M_IX86)
    return kMachineI386;
#elif defined(__aarch64__) || defined(_M_ARM64)
    return kMachineArm64;
#elif defined(__arm__) || defined(_M_ARM)
    return kMachineArmNT;
#elif defined(__riscv) && __riscv_xlen == 64
    return kMachineRiscV64;
#else
    return kMachineUnknown;
#endif
}

uint16_t GetFileMachine(const std::u16string& fileName) {
    Streams::TFileStream file(ToFileSystemPath(fileName), Streams::fmOpenRead | Streams::fmShareDenyWrite, 0666,
                              CurrentFileToolsPlatform().FileSystem());
    const int64_t size = file.GetSize();
    uint8_t header[kDosHeaderSize] = {};
    const int64_t headerLength = std::min<int64_t>(size, kDosHeaderSize);
    file.ReadBuffer(header, headerLength);

    if (headerLength >= 2 && header[0] == 'M' && header[1] == 'Z') {
        if (size <= kDosHeaderSize) return 0;
        const int64_t offset = static_cast<int32_t>(Bytes::LoadLittle<uint32_t>(header + kDosHeaderOffsetField));
        // A negative offset points nowhere in the file.
        if (offset < 0 || offset + kNtHeadersSize >= size) return 0;
        uint8_t ntHeaders[kNtHeadersSize];
        file.SetPosition(offset);
        file.ReadBuffer(ntHeaders, kNtHeadersSize);
        // The machine field follows the 4-byte signature "PE\0\0".
        return Bytes::LoadLittle<uint16_t>(ntHeaders + 4);
    }
    if constexpr (kRecognizesElf) return ElfMachine(header, headerLength);
    return 0;
}

TFileValidator PlatformValidator(const std::u16string& sender) {
    return [sender](const std::u16string& fileName) {
        uint16_t machine = 0;
        try {
            machine = GetFileMachine(fileName);
        } catch (const std::exception&) {
            // A file that cannot be read is no library of this platform either.
        }
        if (machine != 0 && machine == BuildMachine()) return true;
        Runtime::SendDebugMessage(7, sender, fileName + u" platform does not matches.");
        return false;
    };
}

} // namespace Varno::Common::FileTools
