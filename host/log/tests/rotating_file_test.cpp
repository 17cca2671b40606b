#include "log/rotating_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace veriv::log {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<RotatingFile> open_file(const fs::path& path, RotationLimits limits) {
    auto opened = RotatingFile::open(path, limits);
    if (auto* error = std::get_if<std::string>(&opened)) {
        ADD_FAILURE() << *error;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<RotatingFile>>(opened));
}

class RotatingFileTest : public ::testing::Test {
  protected:
    fs::path log() const { return temp_.path() / "state/app/veriv.log"; }
    std::string kept(int number) const {
        auto path = log();
        path += "." + std::to_string(number);
        return fs::exists(path) ? testing::read_file(path) : "(none)";
    }

    testing::TempFolder temp_;
};

TEST_F(RotatingFileTest, CreatesItsFoldersAndAFileForTheUserAlone) {
    auto file = open_file(log(), {});
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->append("one\n"), std::nullopt);
    EXPECT_EQ(testing::read_file(log()), "one\n");
#ifndef _WIN32  // Windows keeps a file's access in its folder's rights, not in permission bits
    EXPECT_EQ(fs::status(log()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST_F(RotatingFileTest, AppendsToWhatAnEarlierRunWrote) {
    temp_.write("state/app/veriv.log", "earlier\n");
    auto file = open_file(log(), {10, 3});
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->append("now\n"), std::nullopt) << "8 + 4 bytes pass the cap of 10";
    EXPECT_EQ(testing::read_file(log()), "now\n");
    EXPECT_EQ(kept(1), "earlier\n");
}

TEST_F(RotatingFileTest, KeepsThreeEarlierFilesAndDropsTheOldest) {
    auto file = open_file(log(), {8, 3});
    ASSERT_NE(file, nullptr);
    for (const char* entry : {"aaa\n", "bbb\n", "cccc\n", "dddd\n", "eeee\n", "ffff\n"}) {
        ASSERT_EQ(file->append(entry), std::nullopt);
    }
    // "aaa" and "bbb" fit in 8 bytes together; every later entry starts a file of its own.
    EXPECT_EQ(testing::read_file(log()), "ffff\n");
    EXPECT_EQ(kept(1), "eeee\n");
    EXPECT_EQ(kept(2), "dddd\n");
    EXPECT_EQ(kept(3), "cccc\n");
    EXPECT_EQ(kept(4), "(none)");
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(log().parent_path())) {
        total += entry.file_size();
    }
    EXPECT_EQ(total, 20u) << "four files of at most 8 bytes: the log never grows past them";
}

TEST_F(RotatingFileTest, AnEntryLongerThanTheCapGoesAloneInItsFile) {
    auto file = open_file(log(), {4, 1});
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->append("ab\n"), std::nullopt);
    ASSERT_EQ(file->append("longer than four\n"), std::nullopt);
    ASSERT_EQ(file->append("cd\n"), std::nullopt);
    EXPECT_EQ(testing::read_file(log()), "cd\n");
    EXPECT_EQ(kept(1), "longer than four\n");
    EXPECT_EQ(kept(2), "(none)");
}

TEST_F(RotatingFileTest, AFolderThatCannotBeMadeIsTheError) {
    temp_.write("state", "a file where the folder would be");
    auto opened = RotatingFile::open(log(), {});
    ASSERT_TRUE(std::holds_alternative<std::string>(opened));
    EXPECT_TRUE(std::get<std::string>(opened).starts_with("cannot create the folder "))
        << std::get<std::string>(opened);
}

}  // namespace
}  // namespace veriv::log
