#pragma once
// What the COM tests of Tessera.dll share: the DLL's path and a folder for the
// files they write (both from the command line, see ComTestMain.cpp), and small
// helpers for HRESULTs, texts and new objects.

#include <oaidl.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "Tessera.h" // made by widl from Tessera.idl: the interface as the type library declares it

struct TComTestSetting {
    std::wstring DllPath;
    std::wstring OutputFolder; // empty in the --registration run
};

const TComTestSetting& ComTestSetting();

std::string HexResult(HRESULT result);
std::string Narrow(std::wstring_view text);
// A new generator object through CoCreateInstance, bound early; null on failure.
IQRCodeCreator* CreateCreator();
