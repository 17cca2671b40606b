/*
 * Checks reading, saving and the answer text of the close-to-tray flag against real files in a
 * fresh temporary folder. The load test writes raw bytes itself, while the save tests read the
 * bytes back as well as loading them, so a mistake shared by writer and reader would still show.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include "testing/temp_folder.h"
#include "text/utf8.h"

namespace veriv::settings {
namespace {

struct ContentCase {
    const char* title;
    std::string content;
    bool expected;
};

// The flag is on by default: anything but the exact word, even another spelling of it, must read
// as true.
TEST(LoadMinimizeToTray, OnlyTrimmedFalseTurnsItOff) {
    // The literal with Unicode spaces is split before "false" because a hex escape takes in all
    // hex digits that follow, and "f" and "a" are such digits.
    const std::vector<ContentCase> cases{
        {"false", "false", false},
        {"false with line end and spaces", "false\r\n   ", false},
        {"false between unicode spaces",
         "\xE2\x80\x83"
         "false\xC2\xA0\n",
         false},
        {"true", "true", true},
        {"capital False", "False", true},
        {"upper case", "FALSE", true},
        {"empty file", "", true},
        {"other words", "no", true},
        {"false inside text", "false false", true},
        {"invalid UTF-8", "false\xFF", true},
    };
    testing::TempFolder folder;
    for (const auto& c : cases) {
        // Names the case in a failure message, as all cases share one test.
        SCOPED_TRACE(c.title);
        EXPECT_EQ(load_minimize_to_tray(folder.write("settings.conf", c.content).string()), c.expected);
    }
    EXPECT_TRUE(load_minimize_to_tray((folder.path() / "missing.conf").string()));
    EXPECT_TRUE(load_minimize_to_tray(folder.path().string())) << "a folder is unreadable as a file";
}

TEST(SaveMinimizeToTray, CreatesFoldersAndWritesExactlyTheWord) {
    testing::TempFolder folder;
    // Neither "a" nor "b" exists yet, so saving has to create both levels.
    const auto path = (folder.path() / "a" / "b" / "settings.conf").string();
    EXPECT_EQ(save_minimize_to_tray(path, false), std::nullopt);
    EXPECT_EQ(testing::read_file(path), "false");
    EXPECT_FALSE(load_minimize_to_tray(path));
    EXPECT_EQ(save_minimize_to_tray(path, true), std::nullopt);
    EXPECT_EQ(testing::read_file(path), "true");
    // Counts the folder's entries: one means the settings file alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "a" / "b"),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST(SaveMinimizeToTray, TakesUtf8PathsWithRussianLetters) {
    testing::TempFolder folder;
    const auto file = folder.path() / u8"Игрок" / "settings.conf";
    // Converted with path_to_utf8 rather than string(), which on Windows uses the process's code
    // page and not UTF-8.
    const auto path = text::path_to_utf8(file);
    EXPECT_EQ(save_minimize_to_tray(path, false), std::nullopt);
    EXPECT_EQ(testing::read_file(file), "false");
    EXPECT_FALSE(load_minimize_to_tray(path));
}

TEST(SaveMinimizeToTray, FailureAnswersAnErrorAndLeavesNoTemporaryFile) {
    testing::TempFolder folder;
    // A folder where the file should be: the final rename fails, even for root.
    folder.write("settings.conf/keep", "x");
    const auto error = save_minimize_to_tray((folder.path() / "settings.conf").string(), false);
    // ASSERT stops the test here, as the next line reads the error's text.
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("settings.conf"), std::string::npos) << *error;
    // The folder in the way must survive with its content.
    EXPECT_EQ(testing::read_file(folder.path() / "settings.conf" / "keep"), "x");
    // The count does not go into subfolders: the one entry is the folder "settings.conf" itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SetMinimizeToTrayAnswer, NamesThePathOrTheProblem) {
    // Having no path is an error even when no save error is given.
    EXPECT_EQ(set_minimize_to_tray_answer(std::nullopt, std::nullopt), "ERROR: no config path");
    EXPECT_EQ(set_minimize_to_tray_answer("/x/settings.conf", std::nullopt), "OK: saved to /x/settings.conf");
    // A save error wins over the path, which is then left out of the answer.
    EXPECT_EQ(set_minimize_to_tray_answer("/x/settings.conf", "cannot write"), "ERROR: cannot write");
}

}  // namespace
}  // namespace veriv::settings
