// Usage: generator_com_test [GTEST_FLAGS] DLL_PATH OUTPUT_FOLDER
//        generator_com_test [GTEST_FLAGS] --registration DLL_PATH
// Binds to the registered Tessera.dll early through the vtable
// (CoCreateInstance) and directly through its exports, in a single-threaded
// apartment, where the error information of vtable calls reaches the caller.
// --registration runs the self-registration tests alone (they end with the
// server unregistered); the other run leaves them out.

#include "ComTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TComTestSetting Setting;

// Adds pattern to the negative part of a --gtest_filter value.
std::string Excluding(const std::string& filter, const std::string& pattern) {
    return filter + (filter.find('-') == std::string::npos ? "-" : ":") + pattern;
}

} // namespace

const TComTestSetting& ComTestSetting() { return Setting; }

std::string HexResult(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

std::string Narrow(std::wstring_view text) {
    std::string result;
    for (wchar_t unit : text) result += unit < 0x80 ? static_cast<char>(unit) : '?';
    return result;
}

IQRCodeCreator* CreateCreator() {
    IQRCodeCreator* creator = nullptr;
    if (FAILED(CoCreateInstance(CLSID_QRCodeCreator, nullptr, CLSCTX_INPROC_SERVER, IID_IQRCodeCreator,
                                reinterpret_cast<void**>(&creator))))
        return nullptr;
    return creator;
}

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::printf("usage: generator_com_test [GTEST_FLAGS] DLL_PATH OUTPUT_FOLDER | --registration DLL_PATH\n");
        return 2;
    }
    const bool registration = std::wstring(argv[1]) == L"--registration";
    Setting = {registration ? argv[2] : argv[1], registration ? L"" : argv[2]};
    const std::string filter = GTEST_FLAG_GET(filter);
    if (registration) {
        const size_t negative = filter.find('-');
        GTEST_FLAG_SET(filter, "Registration.*" + (negative == std::string::npos ? "" : filter.substr(negative)));
    } else {
        GTEST_FLAG_SET(filter, Excluding(filter, "Registration.*"));
    }

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("generator_com_test: CoInitializeEx failed\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
