// A directory of the test's own under the system's temporary directory,
// named PREFIX-XXXXXX so that a leftover tells which test left it, and
// removed with all it holds when the test ends.
#ifndef SAKGUARD_TESTS_SCRATCHDIR_H
#define SAKGUARD_TESTS_SCRATCHDIR_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchDirTest : public ::testing::Test
{
protected:
    explicit ScratchDirTest(const char *prefix) : prefix_(prefix) {}

    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix_) + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;

private:
    const char *prefix_;
};

#endif
