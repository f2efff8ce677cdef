#pragma once
// The C++ client of Tessera.dll (run under Wine by scripts/test-windows.sh):
// a list of named checks, each printed as "ok   NAME" or "FAIL NAME: DETAIL";
// the program ends with "OK" when none failed.

#include <windows.h>
#include <oaidl.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "Tessera.h"   // made by widl from Tessera.idl: the interface as the type library declares it

class TCheckList {
public:
    bool Check(bool passed, std::string_view name, const std::string& detail = {}) {
        if (passed) {
            std::printf("ok   %.*s\n", static_cast<int>(name.size()), name.data());
        } else {
            ++FFailed;
            std::printf("FAIL %.*s%s%s\n", static_cast<int>(name.size()), name.data(), detail.empty() ? "" : ": ",
                        detail.c_str());
        }
        std::fflush(stdout);
        return passed;
    }
    int Failed() const noexcept { return FFailed; }

private:
    int FFailed = 0;
};

// What the checks share: the DLL's path and a folder for files they write.
struct TClientSetting {
    std::wstring DllPath;
    std::wstring OutputFolder;
};

std::string HexResult(HRESULT result);
std::string Narrow(std::wstring_view text);
// A new generator object through CoCreateInstance, bound early.
IQRCodeCreator* CreateCreator();

void CheckTypeLibrary(TCheckList& checks, const TClientSetting& setting);
void CheckObject(TCheckList& checks, const TClientSetting& setting);
void CheckDispatch(TCheckList& checks, const TClientSetting& setting);
void CheckErrors(TCheckList& checks, const TClientSetting& setting);
void CheckDestinations(TCheckList& checks, const TClientSetting& setting);
void CheckServer(TCheckList& checks, const TClientSetting& setting);
void CheckOleStream(TCheckList& checks, const TClientSetting& setting);
void CheckModuleSequence(TCheckList& checks, const TClientSetting& setting);
void CheckRegistration(TCheckList& checks, const TClientSetting& setting);
