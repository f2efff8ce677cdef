// Destinations of SaveBitmap and SavePNG as VARIANTs: a caller's IStream
// (VT_UNKNOWN, VT_DISPATCH, by reference), file names (text, by-reference text,
// numbers, an object's default value), empty values, values without a text
// form, and a stream whose writes fail. Pictures are compared byte for byte
// with those of the portable generator linked into this client.

#include "ClientChecks.h"

#include <oleauto.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "TestObjects.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"

namespace {

using TBytes = std::vector<unsigned char>;

struct TPictureSetting {
    const wchar_t* Data = L"HELLO WORLD";
    LONG Size = 29;
};

TBytes ExpectedPicture(const TPictureSetting& setting, bool png) {
    QRCodeGenerator::TQCodeGenerator generator;
    const std::wstring data(setting.Data);
    generator.SetData(std::u16string(data.begin(), data.end()));
    generator.SetSize(setting.Size);
    Varno::Common::Streams::TMemoryStream memory;
    QRCodeGenerator::TStreamDestination destination(memory);
    png ? generator.SavePNG(destination) : generator.SaveBitmap(destination);
    const auto* bytes = static_cast<const unsigned char*>(memory.GetMemory());
    return TBytes(bytes, bytes + memory.GetSize());
}

IQRCodeCreator* Creator(const TPictureSetting& setting) {
    IQRCodeCreator* creator = CreateCreator();
    if (creator) {
        BSTR data = SysAllocString(setting.Data);
        creator->put_Data(data);
        SysFreeString(data);
        creator->put_Size(setting.Size);
    }
    return creator;
}

HRESULT Save(const TPictureSetting& setting, bool png, VARIANT dst) {
    IQRCodeCreator* creator = Creator(setting);
    if (!creator)
        return E_FAIL;
    const HRESULT result = png ? creator->SavePNG(dst) : creator->SaveBitmap(dst);
    creator->Release();
    return result;
}

TBytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

VARIANT Text(const std::wstring& text) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

VARIANT Object(VARTYPE type, IUnknown* object) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = type;
    V_UNKNOWN(&v) = object;   // V_DISPATCH shares the slot
    return v;
}

VARIANT ReferenceTo(VARIANT* target) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&v) = target;
    return v;
}

std::wstring Description() {
    IErrorInfo* info = nullptr;
    BSTR text = nullptr;
    std::wstring result;
    if (GetErrorInfo(0, &info) == S_OK && info && SUCCEEDED(info->GetDescription(&text)) && text)
        result = text;
    SysFreeString(text);
    if (info)
        info->Release();
    return result;
}

TBytes Pattern(size_t size) {
    TBytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

IStream* StreamHolding(const TBytes& bytes, LONGLONG position) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return nullptr;
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER move;
    move.QuadPart = position;
    stream->Seek(move, STREAM_SEEK_SET, nullptr);
    return stream;
}

TBytes StreamBytes(IStream* stream, ULONGLONG* position) {
    LARGE_INTEGER zero{};
    ULARGE_INTEGER current{};
    stream->Seek(zero, STREAM_SEEK_CUR, &current);
    *position = current.QuadPart;
    STATSTG status{};
    stream->Stat(&status, STATFLAG_NONAME);
    TBytes bytes(static_cast<size_t>(status.cbSize.QuadPart));
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

// The picture lands at 100 of a 1,000-byte stream; before and beyond it the
// caller's bytes stay; the position ends after the picture.
void CheckStreamAt100(TCheckList& checks, const char* name, const TBytes& picture,
                      HRESULT (*save)(IStream* stream)) {
    const TBytes before = Pattern(1000);
    IStream* stream = StreamHolding(before, 100);
    if (!stream)
        return;
    const HRESULT result = save(stream);
    ULONGLONG position = 0;
    const TBytes after = StreamBytes(stream, &position);
    stream->Release();
    TBytes expected = before;
    std::memcpy(expected.data() + 100, picture.data(), picture.size());
    checks.Check(result == S_OK && picture.size() < 900 && position == 100 + picture.size() && after == expected,
                 std::string("destinations: ") + name + ": picture from byte 100 on, bytes beyond kept",
                 HexResult(result) + " position " + std::to_string(position) + " size " + std::to_string(after.size()));
}

const TPictureSetting Small;   // HELLO WORLD at 29 x 29 pixels: a PNG well below 900 bytes

void CheckStreams(TCheckList& checks) {
    const TBytes png = ExpectedPicture(Small, true);
    CheckStreamAt100(checks, "IStream as VT_UNKNOWN", png, [](IStream* stream) {
        return Save(Small, true, Object(VT_UNKNOWN, stream));
    });
    CheckStreamAt100(checks, "IDispatch answering IStream as VT_DISPATCH", png, [](IStream* stream) {
        TDispatchObject object(stream, L"");
        return Save(Small, true, Object(VT_DISPATCH, &object));
    });
    CheckStreamAt100(checks, "VT_BYREF|VT_VARIANT to VT_BYREF|VT_VARIANT to VT_UNKNOWN", png, [](IStream* stream) {
        VARIANT inner = Object(VT_UNKNOWN, stream);
        VARIANT middle = ReferenceTo(&inner);
        return Save(Small, true, ReferenceTo(&middle));
    });

    TFullStream full;
    const HRESULT result = Save(Small, true, Object(VT_UNKNOWN, &full));
    checks.Check(result == STG_E_MEDIUMFULL && full.Writes > 0 && full.Commits == 0 && !Description().empty(),
                 "destinations: a stream refusing writes: the save returns its HRESULT, nothing committed", HexResult(result));
}

void CheckFiles(TCheckList& checks, const std::wstring& folder) {
    const TBytes bmp = ExpectedPicture(Small, false);
    const TPictureSetting large{L"HELLO WORLD", 200};
    const TBytes largeBmp = ExpectedPicture(large, false);

    const std::wstring twoDown = folder + L"\\files\\new1\\new2\\hello.bmp";
    HRESULT first = Save(large, false, Text(twoDown));
    const bool firstOk = first == S_OK && ReadFile(twoDown) == largeBmp && largeBmp.size() == 120054;
    HRESULT second = Save(Small, false, Text(twoDown));
    checks.Check(firstOk, "destinations: file two new folder levels down, 120,054-byte BMP", HexResult(first));
    checks.Check(second == S_OK && ReadFile(twoDown) == bmp, "destinations: a second save replaces the file completely",
                 HexResult(second));

    const std::wstring byReference = folder + L"\\files\\by-reference.bmp";
    VARIANT name = Text(byReference);
    HRESULT result = Save(Small, false, ReferenceTo(&name));
    VariantClear(&name);
    checks.Check(result == S_OK && ReadFile(byReference) == bmp, "destinations: VT_BYREF|VT_VARIANT to a file name",
                 HexResult(result));

    const std::wstring byRefText = folder + L"\\files\\by-reference-text.bmp";
    BSTR text = SysAllocString(byRefText.c_str());
    VARIANT refText;
    VariantInit(&refText);
    V_VT(&refText) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&refText) = &text;
    result = Save(Small, false, refText);
    SysFreeString(text);
    checks.Check(result == S_OK && ReadFile(byRefText) == bmp, "destinations: VT_BYREF|VT_BSTR gives the referenced text",
                 HexResult(result));

    const std::wstring fromDefault = folder + L"\\files\\default-value.bmp";
    TDispatchObject named(nullptr, fromDefault);
    result = Save(Small, false, Object(VT_DISPATCH, &named));
    checks.Check(result == S_OK && ReadFile(fromDefault) == bmp,
                 "destinations: an IDispatch without IStream: its default value names the file", HexResult(result));

    // Failures leave what is there: a folder level that is a file, and a text
    // too long for any version over an existing picture.
    const std::wstring blockedFolder = folder + L"\\files\\hello-as-folder";
    { std::ofstream(std::filesystem::path(blockedFolder), std::ios::binary) << "not a folder"; }
    SetErrorInfo(0, nullptr);
    result = Save(Small, false, Text(blockedFolder + L"\\x.bmp"));
    const std::wstring message = Description();
    checks.Check(result == E_UNEXPECTED && message.rfind(L"Cannot create", 0) == 0 &&
                     ReadFile(blockedFolder) == TBytes{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l', 'd', 'e', 'r'},
                 "destinations: a folder level that is a file: \"Cannot create ...\", the file untouched",
                 HexResult(result) + " [" + Narrow(message) + "]");
    const std::wstring longText(8000, L'9');   // more digits than any version holds
    IQRCodeCreator* failing = Creator(Small);
    if (failing) {
        BSTR data = SysAllocString(longText.c_str());
        failing->put_Data(data);
        SysFreeString(data);
        VARIANT target = Text(byReference);
        result = failing->SavePNG(target);
        VariantClear(&target);
        failing->Release();
        checks.Check(result == E_UNEXPECTED && ReadFile(byReference) == bmp,
                     "destinations: a failed save leaves the previous picture as it was", HexResult(result));
    }

    const std::filesystem::path numbers = std::filesystem::path(folder) / L"files" / L"numbers";
    std::filesystem::create_directories(numbers);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(numbers);
    VARIANT number;
    VariantInit(&number);
    V_VT(&number) = VT_I4;
    V_I4(&number) = 12345;
    result = Save(Small, false, number);
    std::filesystem::current_path(previous);
    checks.Check(result == S_OK && ReadFile(numbers / L"12345") == bmp,
                 "destinations: the number 12345 is the file name \"12345\" in the current folder", HexResult(result));
}

void CheckRefused(TCheckList& checks, const std::wstring& folder) {
    const std::filesystem::path empty = std::filesystem::path(folder) / L"refused";
    std::filesystem::create_directories(empty);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(empty);

    VARIANT nothing;
    VariantInit(&nothing);
    VARIANT null = nothing;
    V_VT(&null) = VT_NULL;
    VARIANT emptyText = Text(L"");
    VARIANT nullText = nothing;
    V_VT(&nullText) = VT_BSTR;   // a null BSTR is the empty text
    struct {
        const char* Name;
        VARIANT Value;
    } const cases[] = {{"VT_EMPTY", nothing}, {"VT_NULL", null}, {"empty text", emptyText}, {"null BSTR", nullText}};
    for (const auto& c : cases)
        for (int png = 0; png < 2; ++png) {
            SetErrorInfo(0, nullptr);
            const HRESULT result = Save(Small, png != 0, c.Value);
            const std::wstring description = Description();
            checks.Check(result == E_UNEXPECTED && description == L"No destination given for the picture" &&
                             std::filesystem::is_empty(empty),
                         std::string("destinations: ") + c.Name + " refused by " + (png ? "SavePNG" : "SaveBitmap") +
                             ", nothing written",
                         HexResult(result) + " [" + Narrow(description) + "]");
        }
    VariantClear(&emptyText);

    TUnknownOnly plain;
    SetErrorInfo(0, nullptr);
    const HRESULT result = Save(Small, false, Object(VT_UNKNOWN, &plain));
    checks.Check(FAILED(result) && result != E_UNEXPECTED && !Description().empty() && std::filesystem::is_empty(empty),
                 "destinations: an object with neither IStream nor a text form fails with the conversion's HRESULT",
                 HexResult(result));
    std::filesystem::current_path(previous);
}

} // namespace

void CheckDestinations(TCheckList& checks, const TClientSetting& setting) {
    CheckStreams(checks);
    CheckFiles(checks, setting.OutputFolder);
    CheckRefused(checks, setting.OutputFolder);
}
