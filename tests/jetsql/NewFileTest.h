// A test on a new, empty Jet 4 file: the file in a folder of its own (named
// after the process, suite and test, removed at the end) and an Access SQL
// session on it. Derived fixtures call SetUp() first, then make their tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "jetsql/JetSqlSession.h"

namespace jetsql {

class NewFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("kavro-jetsql-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "data.mdb").string();
        jet::createDatabase(path);
        s = std::make_unique<JetSqlSession>(path);
    }
    void TearDown() override {
        s.reset();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::string path;
    std::unique_ptr<JetSqlSession> s;
};

}  // namespace jetsql
