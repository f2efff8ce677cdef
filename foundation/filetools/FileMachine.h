#pragma once
// The processor a module file is built for, as the machine code of the PE
// file header (0x8664 x64, 0x014C x86, 0xAA64 ARM64, ...), and the validator
// that the file search uses to pass over libraries of another platform.

#include <cstdint>
#include <functional>
#include <string>

namespace Varno::Common::FileTools {

constexpr uint16_t kMachineUnknown = 0x0000;
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineArm = 0x01C0;
constexpr uint16_t kMachineArmNT = 0x01C4;
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kMachineArm64 = 0xAA64;
constexpr uint16_t kMachineRiscV32 = 0x5032;
constexpr uint16_t kMachineRiscV64 = 0x5064;

// The machine code of the processor this library is built for.
uint16_t BuildMachine() noexcept;

// The machine field of a PE file ("MZ", longer than 64 bytes, the NT headers
// at the offset stored at byte 60 wholly inside the file); on POSIX also the
// PE code of an ELF file's machine (x86-64 as 0x8664, i386 as 0x014C, AArch64
// as 0xAA64). 0 for anything else. A file that cannot be opened raises
// EFOpenError "Cannot open file \"%s\". %s".
uint16_t GetFileMachine(const std::u16string& fileName);

// Whether a found file may be used; false passes it over.
using TFileValidator = std::function<bool(const std::u16string& fileName)>;

// Accepts files built for BuildMachine(); any other file (or one that cannot
// be read) is rejected with a kind 7 debug message titled sender,
// "%s platform does not matches." with the file name.
TFileValidator PlatformValidator(const std::u16string& sender);

} // namespace Varno::Common::FileTools
