#pragma once
// Tessera_TLB: the program's own C++ declarations of the type library
// "Tessera" 1.0 (Tessera.idl): its GUIDs, the enumeration TQREncoding and the
// dual interface IQRCodeCreator. The member order below is the vtable slot
// order of the type library (slots 7 to 21, after IDispatch's seven) and must
// never change: early-bound clients call through these slots.

#include <windows.h>
#include <oaidl.h>

namespace Tessera_TLB {

// Type library "Tessera", version 1.0.
inline constexpr GUID LIBID_Tessera = {0xB4519673, 0xE69C, 0x4602, {0x80, 0x7D, 0x4C, 0xC5, 0xDA, 0x44, 0x8B, 0xE8}};
inline constexpr WORD TesseraMajorVersion = 1;
inline constexpr WORD TesseraMinorVersion = 0;

inline constexpr GUID IID_IQRCodeCreator = {
    0xBBBAEA4A, 0xD180, 0x41EB, {0x9A, 0xED, 0xFE, 0x01, 0x73, 0x68, 0xEE, 0x6A}};
inline constexpr GUID CLSID_QRCodeCreator = {
    0x6DEA103C, 0xF8D3, 0x48D4, {0xBA, 0xCA, 0x7B, 0xF4, 0x02, 0x5D, 0x6C, 0x05}};
inline constexpr GUID GUID_TQREncoding = {0x6FBAD100, 0x2A6F, 0x4DB2, {0x80, 0x77, 0x38, 0x55, 0x57, 0x4F, 0x0F, 0x63}};

// TOleEnum in the automation interface: 4-byte values.
enum TQREncoding : unsigned long {
    qrAuto = 0,
    qrNumeric = 1,
    qrAlphanumeric = 2,
    qrISO88591 = 3,
    qrUTF8NoBOM = 4,
    qrUTF8BOM = 5,
};

// Dispatch identifiers; they are not in declaration order.
enum TQRCodeCreatorDispId : DISPID {
    dispidColor = 201,
    dispidSize = 202,
    dispidQuietZone = 203,
    dispidData = 204,
    dispidSaveBitmap = 205,
    dispidSavePNG = 206,
    dispidEncoding = 207,
    dispidBackgroundColor = 208,
    dispidGetMatrix = 209,
};

struct IQRCodeCreator : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Color(LONG* Value) = 0;           // slot 7
    virtual HRESULT STDMETHODCALLTYPE put_Color(LONG Value) = 0;            // slot 8
    virtual HRESULT STDMETHODCALLTYPE get_BackgroundColor(LONG* Value) = 0; // slot 9
    virtual HRESULT STDMETHODCALLTYPE put_BackgroundColor(LONG Value) = 0;  // slot 10
    virtual HRESULT STDMETHODCALLTYPE get_Size(LONG* Value) = 0;            // slot 11
    virtual HRESULT STDMETHODCALLTYPE put_Size(LONG Value) = 0;             // slot 12
    virtual HRESULT STDMETHODCALLTYPE get_QuietZone(LONG* Value) = 0;       // slot 13
    virtual HRESULT STDMETHODCALLTYPE put_QuietZone(LONG Value) = 0;        // slot 14
    virtual HRESULT STDMETHODCALLTYPE get_Encoding(TQREncoding* Value) = 0; // slot 15
    virtual HRESULT STDMETHODCALLTYPE put_Encoding(TQREncoding Value) = 0;  // slot 16
    virtual HRESULT STDMETHODCALLTYPE get_Data(BSTR* Value) = 0;            // slot 17
    virtual HRESULT STDMETHODCALLTYPE put_Data(BSTR Value) = 0;             // slot 18
    virtual HRESULT STDMETHODCALLTYPE SaveBitmap(VARIANT Dst) = 0;          // slot 19
    virtual HRESULT STDMETHODCALLTYPE SavePNG(VARIANT Dst) = 0;             // slot 20
    virtual HRESULT STDMETHODCALLTYPE GetMatrix(VARIANT* Result) = 0;       // slot 21
};

} // namespace Tessera_TLB
