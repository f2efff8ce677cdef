// Usage: tessera_com_client.exe DLL_PATH OUTPUT_FOLDER
//        tessera_com_client.exe --registration DLL_PATH
// Binds to the registered Tessera.dll early through the vtable
// (CoCreateInstance) and directly through its exports, in a single-threaded
// apartment, where the error information of vtable calls reaches the caller.
// --registration runs the self-registration checks alone; they end with the
// server unregistered.

#include "ClientChecks.h"

#include <cstdio>

std::string HexResult(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

std::string Narrow(std::wstring_view text) {
    std::string result;
    for (wchar_t unit : text)
        result += unit < 0x80 ? static_cast<char>(unit) : '?';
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
    if (argc != 3) {
        std::printf("usage: tessera_com_client DLL_PATH OUTPUT_FOLDER | --registration DLL_PATH\n");
        return 2;
    }
    const bool registration = std::wstring(argv[1]) == L"--registration";
    TClientSetting setting{registration ? argv[2] : argv[1], registration ? L"" : argv[2]};
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("FAIL CoInitializeEx\n");
        return 1;
    }
    TCheckList checks;
    if (registration) {
        CheckRegistration(checks, setting);
    } else {
        CheckModuleSequence(checks, setting);
        CheckOleStream(checks, setting);
        CheckTypeLibrary(checks, setting);
        CheckObject(checks, setting);
        CheckDispatch(checks, setting);
        CheckErrors(checks, setting);
        CheckDestinations(checks, setting);
        CheckServer(checks, setting);
    }
    CoUninitialize();

    if (checks.Failed() != 0) {
        std::printf("FAILED %d\n", checks.Failed());
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
