#pragma once
// Runs one of the segno scripts (a black-box reference) on its input lines and
// returns its output lines; a failed run fails the calling test.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Testing {

// script: a path; input: the JSON lines; name: a file name for them in the test's scratch folder.
inline void RunSegno(const char* script, const std::string& input, const std::string& name,
                     std::vector<std::string>& lines) {
    const std::string inputPath = testing::TempDir() + name;
    FILE* f = std::fopen(inputPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
    FILE* pipe = popen((std::string(TESSERA_DEBIAN_PYTHON " ") + script + " < " + inputPath).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    lines.assign(1, std::string());
    for (int ch; (ch = std::fgetc(pipe)) != EOF;)
        if (ch == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(ch);
    ASSERT_EQ(pclose(pipe), 0) << "segno (python3-segno) must be installed";
    lines.pop_back();
}

} // namespace Testing
