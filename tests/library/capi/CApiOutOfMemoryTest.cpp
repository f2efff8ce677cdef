// Allocation failures through the C API. This executable replaces the global
// operator new: during a C API call it can fail the call's Nth allocation
// (and, in the second mode, every one after it too, as when memory is gone
// for good). Every call must then come back with E_OUTOFMEMORY and "Out of
// memory.", leave the generator usable and leave no file behind. Each
// failing call runs on a new thread, whose error information is still empty.
// The readers have a test of their own at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CApiTestSupport.h"
#include "HelloWorldSymbol.h"
#include "PngDecode.h"
#include "tessera.h"
#include "FileText.h"

namespace {

using CApiTest::TGenerator;

// Only the allocations of a C API call made through Inside count and fail.
std::atomic<bool> gInside{false};
std::atomic<long> gCounted{0};
std::atomic<long> gFailAt{0};        // 0: none fails; else the counted allocation that fails
std::atomic<bool> gFailLater{false}; // and every counted one after it

void* Allocate(std::size_t size) {
    if (gInside.load()) {
        const long number = ++gCounted;
        const long failAt = gFailAt.load();
        if (failAt > 0 && (number == failAt || (number > failAt && gFailLater.load()))) return nullptr;
    }
    return std::malloc(size ? size : 1);
}

} // namespace

// The replacements pair operator new with free() on purpose: both sides are malloc's.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

template <typename Call>
auto Inside(Call&& call) {
    gInside = true;
    auto result = call();
    gInside = false;
    return result;
}

// Runs call with its failAt-th allocation failing (later: and every one after it).
template <typename Call>
auto WithFailingAllocation(long failAt, bool later, Call&& call) {
    gCounted = 0;
    gFailLater = later;
    gFailAt = failAt;
    auto result = call();
    gFailAt = 0;
    return result;
}

template <typename Call>
long AllocationsOf(Call&& call) {
    gCounted = 0;
    call();
    return gCounted.load();
}

size_t TakeAll(void* context, const void* data, size_t count) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), count);
    return count;
}

// Every file and folder under folder, by relative name, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The entries under folder beyond expected, removed so that they count once.
std::vector<std::string> LeftOvers(const std::filesystem::path& folder, const std::vector<std::string>& expected) {
    std::vector<std::string> extra;
    const std::vector<std::string> now = Entries(folder);
    std::set_difference(now.begin(), now.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    for (const std::string& name : extra) std::filesystem::remove_all(folder / name);
    return extra;
}

// Where two outputs part, for the failure message (they can be large pictures).
std::string Difference(const std::string& a, const std::string& b) {
    const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return std::to_string(a.size()) + " bytes against " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(parted.first - a.begin());
}

class CApiOutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        FFolder = std::filesystem::temp_directory_path() / ("tessera-capi-memory-" + std::to_string(::getpid()));
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder);
        ASSERT_NE(FGenerator.G, nullptr);
        ASSERT_EQ(tessera_set_data_utf8(FGenerator.G, kText, std::strlen(kText)), TESSERA_OK);
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    // Each call's output as text, so that a later good call can be compared with the first.
    struct TCall {
        const char* Name;
        std::function<int32_t(std::string& output)> Run;
    };
    std::vector<TCall> Calls() {
        tessera_generator* g = FGenerator.G;
        const std::string png = (FFolder / "one" / "hello.png").string();
        const std::string bmp = (FFolder / "hello.bmp").string();
        return {
            {"tessera_set_data_utf8",
             [g](std::string&) { return Inside([&] { return tessera_set_data_utf8(g, kText, std::strlen(kText)); }); }},
            {"tessera_get_data_utf8",
             [g](std::string& out) {
                 char* text = nullptr;
                 const int32_t result = Inside([&] { return tessera_get_data_utf8(g, &text, nullptr); });
                 if (text) out = text;
                 tessera_free(text);
                 return result;
             }},
            {"tessera_get_matrix",
             [g](std::string& out) {
                 int32_t rows = 0, columns = 0;
                 uint8_t* cells = nullptr;
                 const int32_t result = Inside([&] { return tessera_get_matrix(g, &rows, &columns, &cells); });
                 if (cells) out.assign(reinterpret_cast<const char*>(cells), static_cast<size_t>(rows * columns));
                 tessera_free(cells);
                 return result;
             }},
            {"tessera_get_structured_append",
             [g](std::string& out) {
                 tessera_symbol_list* list = nullptr;
                 const int32_t result = Inside([&] { return tessera_get_structured_append(g, 3, &list); });
                 for (int32_t i = 0; list && i < list->count; ++i)
                     out.append(reinterpret_cast<const char*>(list->symbols[i].cells),
                                static_cast<size_t>(list->symbols[i].rows * list->symbols[i].columns));
                 tessera_free_symbol_list(list);
                 return result;
             }},
            {"tessera_save_png_stream",
             [g](std::string& out) {
                 const tessera_stream stream{&out, &TakeAll, nullptr, nullptr};
                 return Inside([&] { return tessera_save_png_stream(g, &stream); });
             }},
            {"tessera_save_bitmap_stream",
             [g](std::string& out) {
                 const tessera_stream stream{&out, &TakeAll, nullptr, nullptr};
                 return Inside([&] { return tessera_save_bitmap_stream(g, &stream); });
             }},
            {"tessera_save_png_file",
             [g, png](std::string& out) {
                 const int32_t result = Inside([&] { return tessera_save_png_file(g, png.c_str()); });
                 out = TesseraTest::ReadFile(png);
                 return result;
             }},
            {"tessera_save_bitmap_file",
             [g, bmp](std::string& out) {
                 const int32_t result = Inside([&] { return tessera_save_bitmap_file(g, bmp.c_str()); });
                 out = TesseraTest::ReadFile(bmp);
                 return result;
             }},
        };
    }

    static constexpr const char* kText = "HELLO WORLD, LONG ENOUGH NOT TO FIT A SHORT STRING";
    std::filesystem::path FFolder;
    TGenerator FGenerator;
};

} // namespace

// Every allocation of every call, failed in turn.
TEST_F(CApiOutOfMemory, EachAllocationOfACallFailsWithOutOfMemory) {
    for (const TCall& call : Calls()) {
        SCOPED_TRACE(call.Name);
        std::string good;
        ASSERT_EQ(call.Run(good), TESSERA_OK); // first use: caches and folders made
        const std::vector<std::string> files = Entries(FFolder);
        const long allocations = AllocationsOf([&] {
            std::string again;
            EXPECT_EQ(call.Run(again), TESSERA_OK);
        });
        ASSERT_GT(allocations, 0);
        for (const bool later : {false, true})
            for (long n = 1; n <= allocations; ++n) {
                SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << allocations
                                                << (later ? " and every later one" : " alone"));
                // On a thread of its own: the first failure that thread records.
                std::string output, description, source;
                int32_t result = TESSERA_OK;
                std::thread([&] {
                    result = WithFailingAllocation(n, later, [&] { return call.Run(output); });
                    description = tessera_error_description();
                    source = tessera_error_source();
                }).join();
                ASSERT_EQ(result, TESSERA_E_OUTOFMEMORY);
                EXPECT_EQ(description, "Out of memory.");
                EXPECT_EQ(source, "Tessera.QRCodeCreator");
                // A file keeps its previous picture and no temporary stays beside it.
                EXPECT_EQ(LeftOvers(FFolder, files), std::vector<std::string>{});
                if (std::strstr(call.Name, "_file")) {
                    EXPECT_TRUE(output == good) << Difference(output, good);
                }
            }
        std::string after;
        EXPECT_EQ(call.Run(after), TESSERA_OK);
        EXPECT_TRUE(after == good) << Difference(after, good);
    }
}

TEST(CApiOutOfMemoryNew, ANewGeneratorIsNullWithTheMessage) {
    auto create = [] { return Inside([] { return tessera_generator_new(); }); };
    const long allocations = AllocationsOf([&] { tessera_generator_free(create()); });
    ASSERT_GT(allocations, 0);
    for (long n = 1; n <= allocations; ++n) {
        EXPECT_EQ(WithFailingAllocation(n, false, create), nullptr);
        EXPECT_STREQ(tessera_error_description(), "Out of memory.");
    }
}

// ctest runs each case in a process of its own: here the encoder's and the
// compressor's first use meet the failures, and what they build after a
// failed start must still be right.
TEST_F(CApiOutOfMemory, FirstUseSurvivesFailuresAndThenGivesTheRightPicture) {
    tessera_generator* g = FGenerator.G;
    ASSERT_EQ(tessera_set_data_utf8(g, "HELLO WORLD", 11), TESSERA_OK);
    ASSERT_EQ(tessera_set_size(g, 290), TESSERA_OK); // 29 modules of 10 pixels
    std::string png;
    int32_t result = TESSERA_E_OUTOFMEMORY;
    long failures = 0;
    for (long n = 1; result != TESSERA_OK && n < 100000; ++n) {
        png.clear();
        result = WithFailingAllocation(n, false, [&] {
            const tessera_stream stream{&png, &TakeAll, nullptr, nullptr};
            return Inside([&] { return tessera_save_png_stream(g, &stream); });
        });
        if (result != TESSERA_OK) {
            ++failures;
            ASSERT_EQ(result, TESSERA_E_OUTOFMEMORY) << "allocation " << n;
            ASSERT_NE(tessera_error_description()[0], 0) << "allocation " << n;
        }
    }
    ASSERT_EQ(result, TESSERA_OK);
    EXPECT_GT(failures, 0);
    const Testing::TDecodedPng picture = Testing::DecodePng(std::vector<uint8_t>(png.begin(), png.end()));
    ASSERT_TRUE(picture.Ok) << picture.Error;
    ASSERT_EQ(picture.Width, 290u);
    ASSERT_EQ(picture.Height, 290u);
    for (int32_t row = 0; row < 21; ++row)
        for (int32_t column = 0; column < 21; ++column) {
            const size_t x = static_cast<size_t>(10 * (4 + column) + 5), y = static_cast<size_t>(10 * (4 + row) + 5);
            const bool dark = picture.Pixels[(y * 290 + x) * picture.Channels] == 0;
            EXPECT_EQ(dark, TesseraTest::kHelloWorldRows[row][column] == 'X') << "module " << column << ", " << row;
        }
}

// The extensions' first use (the Kanji table, the segment search, another
// level's trial bases) meets the failures too, in a process of its own; the
// grid made afterwards equals the one of a generator that never failed.
TEST_F(CApiOutOfMemory, ExtensionsFirstUseSurvivesFailuresAndThenGiveTheRightGrid) {
    tessera_generator* g = FGenerator.G;
    const std::string text = "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD 100-0005 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
    const auto configure = [&](tessera_generator* x) {
        ASSERT_EQ(tessera_set_data_utf8(x, text.data(), text.size()), TESSERA_OK);
        ASSERT_EQ(tessera_set_segments(x, TESSERA_SEGMENTS_OPTIMAL), TESSERA_OK);
        ASSERT_EQ(tessera_set_eci(x, 1), TESSERA_OK);
        ASSERT_EQ(tessera_set_error_correction(x, TESSERA_LEVEL_Q), TESSERA_OK);
    };
    configure(g);
    int32_t result = TESSERA_E_OUTOFMEMORY, rows = 0, columns = 0;
    uint8_t* cells = nullptr;
    long failures = 0;
    for (long n = 1; result != TESSERA_OK && n < 100000; ++n) {
        result = WithFailingAllocation(
            n, false, [&] { return Inside([&] { return tessera_get_matrix(g, &rows, &columns, &cells); }); });
        if (result != TESSERA_OK) {
            ++failures;
            ASSERT_EQ(result, TESSERA_E_OUTOFMEMORY) << "allocation " << n;
        }
    }
    ASSERT_EQ(result, TESSERA_OK);
    EXPECT_GT(failures, 0);
    const std::vector<uint8_t> after(cells, cells + static_cast<size_t>(rows) * static_cast<size_t>(columns));
    tessera_free(cells);
    TGenerator fresh;
    configure(fresh);
    ASSERT_EQ(tessera_get_matrix(fresh, &rows, &columns, &cells), TESSERA_OK);
    const std::vector<uint8_t> good(cells, cells + static_cast<size_t>(rows) * static_cast<size_t>(columns));
    tessera_free(cells);
    EXPECT_TRUE(after == good);
    tessera_symbol_info info{};
    ASSERT_EQ(tessera_get_symbol_info(fresh, &info), TESSERA_OK);
    EXPECT_EQ(info.modes & TESSERA_MODE_KANJI, TESSERA_MODE_KANJI);
}

// The readers under failing allocations: out of memory with the reader's
// message, or the right symbol (a sort that gets no buffer sorts without
// one). The picture file readers keep what they decoded when they fail once
// the size is known (a debug message says so), so for them a failure there
// may also read as a picture without a symbol; never as another text.
TEST(CApiOutOfMemoryDecode, OutOfMemoryOrTheSymbolNeverAnother) {
    TGenerator g;
    ASSERT_EQ(tessera_set_data_utf8(g, "READ UNDER PRESSURE", 19), TESSERA_OK);
    std::string png, bmp;
    const tessera_stream toPng{&png, &TakeAll, nullptr, nullptr}, toBmp{&bmp, &TakeAll, nullptr, nullptr};
    ASSERT_EQ(tessera_save_png_stream(g, &toPng), TESSERA_OK);
    ASSERT_EQ(tessera_save_bitmap_stream(g, &toBmp), TESSERA_OK);
    // 3 RGB pixels a module, black on white: turned grey inside the call.
    int32_t rows = 0, columns = 0;
    uint8_t* cells = nullptr;
    ASSERT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_OK);
    const int32_t side = 3 * rows;
    std::vector<uint8_t> rgb(static_cast<size_t>(side * side * 3));
    for (size_t i = 0; i < rgb.size(); ++i) {
        const size_t pixel = i / 3, y = pixel / static_cast<size_t>(side), x = pixel % static_cast<size_t>(side);
        rgb[i] = cells[y / 3 * static_cast<size_t>(columns) + x / 3] ? 0 : 255;
    }
    tessera_free(cells);

    struct TRead {
        const char* Name;
        std::function<int32_t(tessera_decode_result**)> Call;
        bool MayLoseThePicture;
    };
    const TRead reads[] = {
        {"png", [&](tessera_decode_result** r) { return tessera_decode_memory(png.data(), png.size(), nullptr, r); },
         true},
        {"bmp", [&](tessera_decode_result** r) { return tessera_decode_memory(bmp.data(), bmp.size(), nullptr, r); },
         true},
        {"rgb pixels",
         [&](tessera_decode_result** r) {
             return tessera_decode_pixels(rgb.data(), side, side, 3 * side, TESSERA_PIXELS_RGB, nullptr, r);
         },
         false},
    };
    for (const TRead& read : reads) {
        SCOPED_TRACE(read.Name);
        auto decode = [&](std::string& text) {
            tessera_decode_result* r = nullptr;
            const int32_t result = Inside([&] { return read.Call(&r); });
            for (int32_t i = 0; r && i < r->count; ++i) text += r->symbols[i].text;
            tessera_decode_result_free(r);
            return result;
        };
        const long allocations = AllocationsOf([&] {
            std::string text;
            EXPECT_EQ(decode(text), TESSERA_OK);
            EXPECT_EQ(text, "READ UNDER PRESSURE");
        });
        long outOfMemory = 0;
        for (const bool later : {false, true})
            for (long n = 1; n <= allocations; ++n) {
                SCOPED_TRACE(testing::Message() << "allocation " << n << (later ? " and every later one" : " alone"));
                std::string text, description;
                int32_t result = TESSERA_OK;
                std::thread([&] {
                    result = WithFailingAllocation(n, later, [&] { return decode(text); });
                    description = tessera_error_description();
                }).join();
                if (result == TESSERA_OK) {
                    EXPECT_TRUE(text == "READ UNDER PRESSURE" || (read.MayLoseThePicture && text.empty())) << text;
                    continue;
                }
                ++outOfMemory;
                EXPECT_EQ(result, TESSERA_E_OUTOFMEMORY);
                EXPECT_EQ(description.rfind("Out of memory", 0), 0u) << description;
            }
        EXPECT_GT(outOfMemory, allocations / 2);
        std::string after;
        EXPECT_EQ(decode(after), TESSERA_OK);
        EXPECT_EQ(after, "READ UNDER PRESSURE");
    }
}
