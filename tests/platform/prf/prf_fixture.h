// A fresh directory per test and the file helpers the profile tests share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/env.h"
#include "tests/support/files.h"

// Gives a test an empty directory named after its suite and test name, under karu3_test_home(),
// and builds file paths inside it. SetUp removes what an earlier run left, so a fixture that
// overrides it has to call this one before using path().
class PrfDir : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // A parameterised test has slashes in its name, which would turn into nested directories.
        for (char& c : name)
            if (c == '/') c = '_';
        dir = karu3_test_home() + "/prf/" + name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}
