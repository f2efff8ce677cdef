// Error information belongs to the thread that failed; generators on
// different threads are independent. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tessera.h"

TEST(CApiThreads, ErrorInformationBelongsToTheFailingThread) {
    // Leaves an error on the main thread first; the last check needs it to survive the worker's
    // failure.
    ASSERT_EQ(tessera_get_size(nullptr, nullptr), TESSERA_E_POINTER);
    std::string otherThread;
    std::thread worker([&] {
        tessera_generator* g = tessera_generator_new();
        tessera_set_data_utf8(g, "x\xFF", 2);
        tessera_generator_free(g);
        // Copied on the worker itself, since the same call on the main thread would give that
        // thread's description. The generator is already freed, so the description must not depend
        // on it.
        otherThread = tessera_error_description();
    });
    worker.join();
    EXPECT_NE(otherThread.find("byte offset 1"), std::string::npos) << otherThread;
    EXPECT_NE(std::strstr(tessera_error_description(), "tessera_get_size"), nullptr);
}

// Threads that fail and threads that succeed at the same time: each sees its
// own failure, and the grids made beside failures are the same as made alone.
TEST(CApiThreads, GeneratorsOnSeveralThreadsAtOnce) {
    // Gives the result of the matrix call, or -1 if the text was refused, which equals neither
    // code expected below. The generator is freed before the return, yet callers can still read
    // this thread's error description.
    auto grid = [](const char* text, std::vector<uint8_t>& out) {
        tessera_generator* g = tessera_generator_new();
        int32_t rows = 0, columns = 0;
        uint8_t* cells = nullptr;
        const int32_t result = tessera_set_data_utf8(g, text, std::strlen(text)) == TESSERA_OK
                                   ? tessera_get_matrix(g, &rows, &columns, &cells)
                                   : -1;
        // An empty grid succeeds with null cells, so success alone does not allow the copy.
        if (result == TESSERA_OK && cells) out.assign(cells, cells + rows * columns);
        tessera_free(cells);
        tessera_generator_free(g);
        return result;
    };
    std::vector<uint8_t> alone;
    ASSERT_EQ(grid("THREADS", alone), TESSERA_OK);
    ASSERT_FALSE(alone.empty());

    constexpr int kThreads = 8;
    // Each thread writes only to its own element, and the vectors are sized before the threads
    // start and never grow meanwhile, so no lock is needed.
    std::vector<std::vector<uint8_t>> grids(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<int32_t> results(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round) {
                if (i % 2 == 0) {
                    results[i] = grid("THREADS", grids[i]);
                } else {
                    // Threads 1, 3, 5 and 7 use 7091, 7093, 7095 and 7097 digits, so a description
                    // that reached the wrong thread would show the wrong number.
                    const std::string digits(7090 + i, '7'); // fits no symbol
                    results[i] = grid(digits.c_str(), grids[i]);
                    errors[i] = tessera_error_description();
                }
            }
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(results[i], TESSERA_OK) << "thread " << i;
            EXPECT_EQ(grids[i], alone) << "thread " << i;
        } else {
            EXPECT_EQ(results[i], TESSERA_E_UNEXPECTED) << "thread " << i;
            EXPECT_NE(errors[i].find(std::to_string(7090 + i) + " digits"), std::string::npos) << errors[i];
        }
    }
}
