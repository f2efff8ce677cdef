#include "encoder/platform/WideToUtf8.h"

#include <climits>

#include <windows.h>

namespace Varno::Common::QRCode::Platform {

std::string WideToUtf8(std::u16string_view text) {
    if (text.empty()) return {};
    // The system call takes an int length; a text that long is far beyond any symbol.
    if (text.size() > static_cast<size_t>(INT_MAX / 3)) return PortableWideToUtf8(text);
    const auto* source = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    std::string out(static_cast<size_t>(length) * 3, '\0');
    const int written = WideCharToMultiByte(CP_UTF8, 0, source, length, out.data(), static_cast<int>(out.size()),
                                            nullptr, nullptr);
    if (written <= 0) return PortableWideToUtf8(text);
    out.resize(static_cast<size_t>(written));
    return out;
}

} // namespace Varno::Common::QRCode::Platform
