/*
 * Runs the file commands through the dispatcher on real files in a temporary folder that stands as
 * the base folder. Two folders below it form the scope, and one file is placed beside them as a
 * target that must stay out of reach. The tests check each answer and also the disk afterwards,
 * because a refusal counts only if nothing was changed.
 */
#include "commands/facilities/fs_facility.h"

#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "config/permissions.h"
#include "testing/temp_folder.h"

namespace veriv::commands::facilities {
namespace {

namespace fs = std::filesystem;

class FsFacilityTest : public ::testing::Test {
  protected:
    FsFacilityTest() : permissions_(config::permission_set()), dispatcher_(registry_, permissions_) {
        register_fs_facility(registry_, {temp_.path(), {"Velmora", "Velmora Vede"}});
        temp_.write("Velmora Vede/config.json", "{\"vedeName\":\"Клуб\"}");
        // Lies in the base folder but in neither scope folder, so being below the base is not
        // enough to reach it.
        temp_.write("outside.txt", "secret");
    }

    CommandResult call(const std::string& operation, Json args) {
        CommandResult out = CommandResult::failure("no answer");
        dispatcher_.dispatch("plugin:fs|" + operation, args, {"main"},
                             [&](CommandResult r) { out = std::move(r); });
        return out;
    }

    // Builds the arguments for one path. Passing options replaces the default object as a whole,
    // so a caller that adds recursive has to repeat baseDir.
    static Json at(const char* path, Json options = {{"baseDir", 14}}) {
        return {{"path", path}, {"options", options}};
    }

    // Declared first, so the folder exists before the constructor uses its path and is destroyed
    // after the other members.
    testing::TempFolder temp_;
    CommandRegistry registry_;
    PermissionSet permissions_;
    Dispatcher dispatcher_;
};

TEST_F(FsFacilityTest, ReadsFilesAsBytes) {
    const auto answer = call("read_text_file", at("Velmora Vede/config.json"));
    ASSERT_TRUE(answer.ok) << answer.value;
    std::string bytes;
    // The content arrives as a JSON array of byte values and is put together again byte by byte.
    // The Cyrillic name makes this matter, as each of its letters takes two bytes in UTF-8.
    for (const auto& b : answer.value) {
        bytes += static_cast<char>(b.get<int>());
    }
    EXPECT_EQ(bytes, "{\"vedeName\":\"Клуб\"}");
    EXPECT_EQ(call("exists", at("Velmora Vede/config.json")).value, true);
    // A missing file inside the scope is a successful false for exists, but a failure for
    // read_file.
    EXPECT_EQ(call("exists", at("Velmora Vede/missing.json")).value, false);
    EXPECT_FALSE(call("read_file", at("Velmora Vede/missing.json")).ok);
}

TEST_F(FsFacilityTest, WritesListsAndRemovesInsideTheScope) {
    // The fixture creates none of these folders, so recursive is needed to make the parents along
    // with b.
    EXPECT_TRUE(call("mkdir", at("Velmora/a/b", {{"baseDir", 14}, {"recursive", true}})).ok);
    auto write = at("Velmora/a/b/note.txt");
    // The text to write sits beside path and options at the top level of the arguments.
    write["data"] = "hello";
    ASSERT_TRUE(call("write_text_file", write).ok);
    EXPECT_EQ(testing::read_file(temp_.path() / "Velmora/a/b/note.txt"), "hello");

    const auto listing = call("read_dir", at("Velmora/a/b"));
    ASSERT_TRUE(listing.ok);
    EXPECT_EQ(listing.value,
              Json::parse(R"([{"name":"note.txt","isDirectory":false,"isFile":true,"isSymlink":false}])"));

    EXPECT_FALSE(call("remove", at("Velmora/a")).ok) << "a folder with content needs recursive";
    EXPECT_TRUE(call("remove", at("Velmora/a", {{"baseDir", 14}, {"recursive", true}})).ok);
    // The recursive removal took b and note.txt along with the folder.
    EXPECT_FALSE(fs::exists(temp_.path() / "Velmora/a"));
}

TEST_F(FsFacilityTest, RefusesOutsideTheScopeAndTouchesNothing) {
    // Climbs out of the base folder itself, whereas the plain outside.txt used below stays in the
    // base but misses the scope.
    auto write = at("../outside.txt");
    write["data"] = "overwritten";
    const std::vector<std::pair<const char*, Json>> cases{
        {"read_text_file", at("outside.txt")}, {"write_text_file", write},
        {"remove", at("outside.txt")},         {"mkdir", at("Velmora/../made")},
        {"exists", at("../outside.txt")},
    };
    for (const auto& [operation, args] : cases) {
        SCOPED_TRACE(operation);
        const auto answer = call(operation, args);
        EXPECT_FALSE(answer.ok);
        // The prefix shows that the scope refused the path. Without this check a plain missing
        // file, as with ../outside.txt, could pass for a refusal.
        EXPECT_TRUE(answer.value.get<std::string>().starts_with("forbidden path: ")) << answer.value;
    }
    // Checked once after all cases, so a write, removal or mkdir that reported failure but still
    // took effect is caught here.
    EXPECT_EQ(testing::read_file(temp_.path() / "outside.txt"), "secret");
    EXPECT_FALSE(fs::exists(temp_.path() / "made"));
}

}  // namespace
}  // namespace veriv::commands::facilities
