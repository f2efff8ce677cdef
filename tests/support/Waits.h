#pragma once
// A bounded wait for a condition that another process or thread makes true.

#include <chrono>
#include <thread>

namespace TesseraTest {

// True as soon as condition() holds, false when limit passed first; looks every 10 ms.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace TesseraTest
