#pragma once
// A caller's UTF-8 file name, checked at the C boundary: a null pointer, text
// that is not UTF-8 and an empty name are refused with the function's name.

#include <filesystem>

namespace Tessera::CApi {

std::filesystem::path RequirePath(const char* path, const char* function);

} // namespace Tessera::CApi
