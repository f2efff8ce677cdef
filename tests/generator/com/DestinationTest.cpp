// Destinations of SaveBitmap and SavePNG as VARIANTs: a caller's IStream
// (VT_UNKNOWN, VT_DISPATCH, by reference), file names (text, by-reference text,
// numbers, an object's default value), empty values, values without a text
// form, and a stream whose writes fail. Pictures are compared byte for byte
// with those of the portable generator linked into this test.

#include "ComTestSupport.h"

#include <gtest/gtest.h>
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

// Only the data and the size are set, as in Creator, so both sides leave the remaining properties
// at their defaults and the bytes can be compared.
TBytes ExpectedPicture(const TPictureSetting& setting, bool png) {
    QRCodeGenerator::TQCodeGenerator generator;
    const std::wstring data(setting.Data);
    // wchar_t has 16 bits on Windows, so the text goes over unit by unit and surrogate pairs stay
    // intact.
    generator.SetData(std::u16string(data.begin(), data.end()));
    generator.SetSize(setting.Size);
    Varno::Common::Streams::TMemoryStream memory;
    QRCodeGenerator::TStreamDestination destination(memory);
    png ? generator.SavePNG(destination) : generator.SaveBitmap(destination);
    const auto* bytes = static_cast<const unsigned char*>(memory.GetMemory());
    return TBytes(bytes, bytes + memory.GetSize());
}

// Returns null when the object cannot be created; otherwise the caller holds the one reference and
// releases it. The BSTR stays the caller's during a property put and is therefore freed here.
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

// Each save runs on a new object, so nothing set or left behind by one save can influence the
// next. The object is gone on return, but the error information belongs to the thread and can
// still be read through Description.
HRESULT Save(const TPictureSetting& setting, bool png, VARIANT dst) {
    IQRCodeCreator* creator = Creator(setting);
    if (!creator) return E_FAIL;
    const HRESULT result = png ? creator->SavePNG(dst) : creator->SaveBitmap(dst);
    creator->Release();
    return result;
}

TBytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The length is passed explicitly, so an empty text becomes an allocated BSTR of length 0. That
// keeps it distinct from the null BSTR, which the refusal test covers as a case of its own.
VARIANT Text(const std::wstring& text) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

// Borrows the pointer without AddRef. The result must not go through VariantClear, which would
// release a reference nobody took, and the object must outlive the save.
VARIANT Object(VARTYPE type, IUnknown* object) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = type;
    V_UNKNOWN(&v) = object; // V_DISPATCH shares the slot
    return v;
}

// Stores only the address, so the target must stay in place until the save has returned. Clearing
// the result would not free what the target holds.
VARIANT ReferenceTo(VARIANT* target) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&v) = target;
    return v;
}

// Reading consumes the message: GetErrorInfo hands over the thread's error object and clears it,
// so a second call without a new error gives an empty text.
std::wstring Description() {
    IErrorInfo* info = nullptr;
    BSTR text = nullptr;
    std::wstring result;
    // With no error object GetErrorInfo returns S_FALSE, which SUCCEEDED would accept, hence the
    // comparison with S_OK.
    if (GetErrorInfo(0, &info) == S_OK && info && SUCCEEDED(info->GetDescription(&text)) && text) result = text;
    SysFreeString(text);
    if (info) info->Release();
    return result;
}

// Neighbouring bytes differ and the sequence repeats only after 256 bytes, so shifted or
// overwritten stretches show up. Byte 0 is 3, and byte 100 is 703 modulo 256 = 191.
TBytes Pattern(size_t size) {
    TBytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

IStream* StreamHolding(const TBytes& bytes, LONGLONG position) {
    IStream* stream = nullptr;
    // TRUE ties the memory block to the stream, so the caller's last Release frees both.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER move;
    move.QuadPart = position;
    stream->Seek(move, STREAM_SEEK_SET, nullptr);
    return stream;
}

// The position is taken before anything else, because reading the content from the start moves it.
TBytes StreamBytes(IStream* stream, ULONGLONG* position) {
    LARGE_INTEGER zero{};
    ULARGE_INTEGER current{};
    // A move by zero from the current place changes nothing and just reports where the stream
    // stands.
    stream->Seek(zero, STREAM_SEEK_CUR, &current);
    *position = current.QuadPart;
    STATSTG status{};
    // STATFLAG_NONAME leaves out the stream's name, which would otherwise be allocated and have to
    // be freed here.
    stream->Stat(&status, STATFLAG_NONAME);
    TBytes bytes(static_cast<size_t>(status.cbSize.QuadPart));
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    // Keeps only what was really read, so a short read appears as a size difference rather than as
    // trailing zeros.
    bytes.resize(read);
    return bytes;
}

const TPictureSetting Small; // HELLO WORLD at 29 x 29 pixels: a PNG well below 900 bytes

// How a stream case hands the caller's IStream to SavePNG.
struct TStreamCase {
    const char* Name;
    HRESULT (*Save)(IStream* stream);
};

void PrintTo(const TStreamCase& c, std::ostream* out) { *out << c.Name; }

const TStreamCase StreamCases[] = {
    {"IStreamAsVtUnknown", [](IStream* stream) { return Save(Small, true, Object(VT_UNKNOWN, stream)); }},
    {"IDispatchAnsweringIStreamAsVtDispatch",
     [](IStream* stream) {
         // The wrapper is a local object that the VARIANT merely borrows; it lives until Save has
         // returned its result.
         TDispatchObject object(stream, L"");
         return Save(Small, true, Object(VT_DISPATCH, &object));
     }},
    {"ReferenceToReferenceToVtUnknown",
     [](IStream* stream) {
         // The chain is outer reference, middle, inner, stream. Resolving a single level would end
         // at another VT_BYREF value, so this case needs the references followed to the end.
         VARIANT inner = Object(VT_UNKNOWN, stream);
         VARIANT middle = ReferenceTo(&inner);
         return Save(Small, true, ReferenceTo(&middle));
     }},
};

class DestinationStream : public ::testing::TestWithParam<TStreamCase> {};

// The picture lands at 100 of a 1,000-byte stream; before and beyond it the
// caller's bytes stay; the position ends after the picture.
TEST_P(DestinationStream, PictureFromByte100OnBytesBeyondKept) {
    const TBytes picture = ExpectedPicture(Small, true);
    // Below 900 bytes the picture placed at 100 ends before byte 1,000. The copy into expected
    // then stays within bounds, and some of the caller's bytes remain behind the picture to be
    // checked.
    ASSERT_LT(picture.size(), 900u);
    const TBytes before = Pattern(1000);
    IStream* stream = StreamHolding(before, 100);
    ASSERT_NE(stream, nullptr);
    const HRESULT result = GetParam().Save(stream);
    ULONGLONG position = 0;
    const TBytes after = StreamBytes(stream, &position);
    stream->Release();
    TBytes expected = before;
    std::memcpy(expected.data() + 100, picture.data(), picture.size());
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_EQ(position, 100 + picture.size());
    EXPECT_EQ(after.size(), expected.size());
    EXPECT_TRUE(after == expected) << "the stream's bytes differ from the caller's with the picture at 100";
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(, DestinationStream, ::testing::ValuesIn(StreamCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Destination, AStreamRefusingWritesGivesItsHResultAndNothingIsCommitted) {
    TFullStream full;
    const HRESULT result = Save(Small, true, Object(VT_UNKNOWN, &full));
    EXPECT_EQ(result, STG_E_MEDIUMFULL) << HexResult(result);
    // At least one write must have been tried; otherwise the HRESULT could stem from a refusal
    // before the stream was used.
    EXPECT_GT(full.Writes, 0);
    EXPECT_EQ(full.Commits, 0);
    EXPECT_FALSE(Description().empty()) << "error information is set";
}

// Files under OUTPUT_FOLDER\files, in the order the saves build on each other.
class DestinationFile : public ::testing::Test {
protected:
    // The fixture is built anew for each test, after wmain has stored the command line, so the
    // setting is already filled when these initializers run.
    const std::wstring Folder = ComTestSetting().OutputFolder + L"\\files";
    const TBytes Bmp = ExpectedPicture(Small, false);
};

TEST_F(DestinationFile, TwoNewFolderLevelsDownAndASecondSaveReplacesTheFile) {
    const TPictureSetting large{L"HELLO WORLD", 200};
    const TBytes largeBmp = ExpectedPicture(large, false);
    // A row of 200 pixels takes 600 bytes and needs no padding: 54 header bytes + 200 * 600 =
    // 120,054.
    EXPECT_EQ(largeBmp.size(), 120054u);

    const std::wstring twoDown = Folder + L"\\new1\\new2\\hello.bmp";
    const HRESULT first = Save(large, false, Text(twoDown));
    EXPECT_EQ(first, S_OK) << HexResult(first);
    EXPECT_TRUE(ReadFile(twoDown) == largeBmp) << "the 120,054-byte BMP";
    // The small BMP has 54 + 29 * 88 = 2,606 bytes, far fewer than the first file, so a file
    // overwritten without being truncated would keep a long tail and fail the comparison.
    const HRESULT second = Save(Small, false, Text(twoDown));
    EXPECT_EQ(second, S_OK) << HexResult(second);
    EXPECT_TRUE(ReadFile(twoDown) == Bmp) << "the second save replaces the file completely";
}

TEST_F(DestinationFile, ReferenceToAFileNameAndAFailedSaveLeavesThePreviousPicture) {
    const std::wstring byReference = Folder + L"\\by-reference.bmp";
    VARIANT name = Text(byReference);
    HRESULT result = Save(Small, false, ReferenceTo(&name));
    // The name may be cleared only now, since the reference passed to the save pointed at it.
    VariantClear(&name);
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_TRUE(ReadFile(byReference) == Bmp) << "VT_BYREF|VT_VARIANT to a file name";

    // A text too long for any version over the existing picture.
    const std::wstring longText(8000, L'9');
    // The largest QR symbol holds 7,089 digits, so 8,000 cannot be encoded. The object starts out
    // valid and then has its data replaced.
    IQRCodeCreator* failing = Creator(Small);
    ASSERT_NE(failing, nullptr);
    BSTR data = SysAllocString(longText.c_str());
    failing->put_Data(data);
    SysFreeString(data);
    VARIANT target = Text(byReference);
    result = failing->SavePNG(target);
    VariantClear(&target);
    failing->Release();
    EXPECT_EQ(result, E_UNEXPECTED) << HexResult(result);
    EXPECT_TRUE(ReadFile(byReference) == Bmp) << "the previous picture stays as it was";
}

TEST_F(DestinationFile, ByReferenceTextGivesTheReferencedText) {
    const std::wstring byRefText = Folder + L"\\by-reference-text.bmp";
    BSTR text = SysAllocString(byRefText.c_str());
    VARIANT refText;
    VariantInit(&refText);
    V_VT(&refText) = VT_BSTR | VT_BYREF;
    // The VARIANT points at the local variable and owns nothing. The text is therefore freed
    // through that variable after the save, and refText is not cleared.
    V_BSTRREF(&refText) = &text;
    const HRESULT result = Save(Small, false, refText);
    SysFreeString(text);
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_TRUE(ReadFile(byRefText) == Bmp);
}

TEST_F(DestinationFile, AnIDispatchWithoutIStreamNamesTheFileByItsDefaultValue) {
    const std::wstring fromDefault = Folder + L"\\default-value.bmp";
    TDispatchObject named(nullptr, fromDefault);
    const HRESULT result = Save(Small, false, Object(VT_DISPATCH, &named));
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_TRUE(ReadFile(fromDefault) == Bmp);
}

TEST_F(DestinationFile, AFolderLevelThatIsAFileCannotBeCreatedAndStaysUntouched) {
    // The folder has to exist first, because ofstream creates the blocking file but no folders.
    std::filesystem::create_directories(std::filesystem::path(Folder));
    const std::wstring blockedFolder = Folder + L"\\hello-as-folder";
    { std::ofstream(std::filesystem::path(blockedFolder), std::ios::binary) << "not a folder"; }
    // Drops any earlier message, so the text read below can only come from this save.
    SetErrorInfo(0, nullptr);
    const HRESULT result = Save(Small, false, Text(blockedFolder + L"\\x.bmp"));
    const std::wstring message = Description();
    EXPECT_EQ(result, E_UNEXPECTED) << HexResult(result);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(message.rfind(L"Cannot create", 0), 0u) << Narrow(message);
    EXPECT_TRUE(ReadFile(blockedFolder) == (TBytes{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l', 'd', 'e', 'r'}));
}

TEST_F(DestinationFile, TheNumber12345IsAFileNameInTheCurrentFolder) {
    const std::filesystem::path numbers = std::filesystem::path(Folder) / L"numbers";
    std::filesystem::create_directories(numbers);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current folder belongs to the whole process. It is changed just for the save and put
    // back before the checks, so later tests find it as it was.
    std::filesystem::current_path(numbers);
    VARIANT number;
    VariantInit(&number);
    V_VT(&number) = VT_I4;
    V_I4(&number) = 12345;
    const HRESULT result = Save(Small, false, number);
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_TRUE(ReadFile(numbers / L"12345") == Bmp);
}

// Refused destinations, each saved from an empty current folder that must stay empty.
class DestinationRefused : public ::testing::Test {
protected:
    // The previous folder is remembered before the switch. Should a refused value be taken for a
    // relative file name, the file would land in this folder, where the is_empty checks see it.
    void SetUp() override {
        std::filesystem::create_directories(Empty);
        Previous = std::filesystem::current_path();
        std::filesystem::current_path(Empty);
    }
    void TearDown() override { std::filesystem::current_path(Previous); }

    const std::filesystem::path Empty = std::filesystem::path(ComTestSetting().OutputFolder) / L"refused";
    std::filesystem::path Previous;
};

TEST_F(DestinationRefused, EmptyValuesGiveNoDestinationGivenAndWriteNothing) {
    VARIANT nothing;
    VariantInit(&nothing);
    VARIANT null = nothing;
    V_VT(&null) = VT_NULL;
    VARIANT emptyText = Text(L"");
    VARIANT nullText = nothing;
    V_VT(&nullText) = VT_BSTR; // a null BSTR is the empty text
    struct {
        const char* Name;
        // The array holds plain copies, so its empty text shares the BSTR with emptyText. It is
        // freed once, through emptyText after the loop, and not through the array.
        VARIANT Value;
    } const cases[] = {{"VT_EMPTY", nothing}, {"VT_NULL", null}, {"empty text", emptyText}, {"null BSTR", nullText}};
    for (const auto& c : cases)
        for (int png = 0; png < 2; ++png) {
            SCOPED_TRACE(std::string(c.Name) + " refused by " + (png ? "SavePNG" : "SaveBitmap"));
            // Cleared before each of the eight saves, so a message left by the previous one cannot
            // satisfy the check.
            SetErrorInfo(0, nullptr);
            const HRESULT result = Save(Small, png != 0, c.Value);
            EXPECT_EQ(result, E_UNEXPECTED) << HexResult(result);
            EXPECT_EQ(Description(), L"No destination given for the picture");
            EXPECT_TRUE(std::filesystem::is_empty(Empty)) << "nothing written";
        }
    VariantClear(&emptyText);
}

TEST_F(DestinationRefused, AnObjectWithNeitherIStreamNorATextFormFailsWithTheConversionsHResult) {
    TUnknownOnly plain;
    SetErrorInfo(0, nullptr);
    const HRESULT result = Save(Small, false, Object(VT_UNKNOWN, &plain));
    // The exact code is left open: any failure will do except E_UNEXPECTED, which the empty values
    // give.
    EXPECT_TRUE(FAILED(result)) << HexResult(result);
    EXPECT_NE(result, E_UNEXPECTED);
    EXPECT_FALSE(Description().empty());
    EXPECT_TRUE(std::filesystem::is_empty(Empty)) << "nothing written";
}

} // namespace
