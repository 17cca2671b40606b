/*
 * Runs file commands through the dispatcher against a temporary folder in which only `Velmora` and
 * `Velmora Vede` are in scope. In the fixture the background runner is a queue that the tests
 * empty themselves, so they can see whether a read was answered at once or left for later, and can
 * change a file in between. `call` dispatches, notes whether the answer is already there, then
 * runs the queue. The command for the system provisioning shares that queue and the small size
 * limits, but takes its paths from a list the tests set.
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
    // Both registrations get the same two limits and the same queue, so the checks on size and on
    // waiting apply to both kinds of read.
    FsFacilityTest() : permissions_(config::permission_set()), dispatcher_(registry_, permissions_) {
        register_fs_facility(
            registry_, {temp_.path(), {"Velmora", "Velmora Vede"}},
            [this](std::function<CommandResult()> work, Reply reply) {
                // Nothing runs here: the task computes the result and replies only when
                // `run_background` calls it. It owns the work and the reply, since both parameters
                // end with this call.
                background_.push_back([work = std::move(work), reply = std::move(reply)] { reply(work()); });
            },
            {kMost, kInline});
        // The list of system files is passed as a function, not as a value, so a test can fill
        // `system_files_` after the registration and the next call sees it.
        register_system_provisioning(
            registry_, [this] { return system_files_; },
            [this](std::function<CommandResult()> work, Reply reply) {
                background_.push_back([work = std::move(work), reply = std::move(reply)] { reply(work()); });
            },
            {kMost, kInline});
        temp_.write("Velmora Vede/config.json", "{\"vedeName\":\"Клуб\"}");
        temp_.write("outside.txt", "secret");
    }

    // The answer, once the background work the call left (if any) has run.
    CommandResult call(const std::string& operation, Json args) {
        return call_command("plugin:fs|" + operation, std::move(args));
    }

    CommandResult call_command(const std::string& command, Json args) {
        std::optional<CommandResult> out;
        // The reply writes to a local by reference. That holds because the queue is run before
        // this function returns; a test that must act between dispatch and background work calls
        // the dispatcher itself.
        dispatcher_.dispatch(command, args, {"main"}, [&](CommandResult r) { out = std::move(r); });
        // Must be read before the queue runs; afterwards a late answer looks the same as an
        // immediate one.
        answered_at_once_ = out.has_value();
        run_background();
        return out.value_or(CommandResult::failure("no answer"));
    }

    void run_background() {
        // The queue is moved out before the loop, so a task that queues another one appends to the
        // member and does not disturb the iteration. Such a new task waits for the next run. The
        // `clear` gives the moved-from vector a known state.
        auto work = std::move(background_);
        background_.clear();
        for (auto& task : work) {
            task();
        }
    }

    // File content is answered as a JSON array of byte values, also for `read_text_file`. Each
    // number becomes one char, so UTF-8 survives: the letter К arrives as 208 and 154 and gives
    // its two bytes back. Check `ok` first, as a failure holds a message instead of numbers.
    static std::string text_of(const Json& bytes) {
        std::string out;
        for (const auto& b : bytes) {
            out += static_cast<char>(b.get<int>());
        }
        return out;
    }

    // The largest file a read may answer, in bytes; the limit itself is still allowed.
    static constexpr std::uintmax_t kMost = 4096;
    // The largest file read during the call, in bytes. Anything bigger, up to `kMost`, goes
    // through the queue.
    static constexpr std::uintmax_t kInline = 100;

    // Builds the arguments with the `baseDir` number that resolves paths against the fixture's
    // folder. Options passed in replace the default as a whole, so a caller that adds `recursive`
    // has to repeat `baseDir`.
    static Json at(const char* path, Json options = {{"baseDir", 14}}) {
        return {{"path", path}, {"options", options}};
    }

    testing::TempFolder temp_;
    CommandRegistry registry_;
    PermissionSet permissions_;
    Dispatcher dispatcher_;
    std::vector<std::function<void()>> background_;
    bool answered_at_once_ = false;
    // Candidates in order of importance, read anew at each call of `read_system_provisioning`.
    std::vector<fs::path> system_files_;
};

TEST_F(FsFacilityTest, ReadsFilesAsBytes) {
    const auto answer = call("read_text_file", at("Velmora Vede/config.json"));
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(text_of(answer.value), "{\"vedeName\":\"Клуб\"}");
    EXPECT_EQ(call("exists", at("Velmora Vede/config.json")).value, true);
    EXPECT_EQ(call("exists", at("Velmora Vede/missing.json")).value, false);
    EXPECT_FALSE(call("read_file", at("Velmora Vede/missing.json")).ok);
    // `answered_at_once_` is overwritten by each call, so it speaks only of the read just above.
    EXPECT_TRUE(answered_at_once_) << "nothing to read waits for nothing";
    EXPECT_FALSE(call("read_file", at("Velmora Vede")).ok);
    EXPECT_TRUE(answered_at_once_) << "a folder neither";
}

// Checks both edges of both limits: 0 and 100 bytes are read at once, 101 and 4096 through the
// queue. 4097 bytes are refused at once, so the size is looked at before any work is queued.
TEST_F(FsFacilityTest, SmallFilesAreReadAtOnceLargeOnesInTheBackgroundAndTooLargeOnesRefused) {
    struct Case {
        const char* title;
        std::uintmax_t size;
        bool at_once;
        bool ok;
    };
    const Case cases[] = {
        {"empty", 0, true, true},
        {"at the inline size", kInline, true, true},
        {"one byte past it", kInline + 1, false, true},
        {"at the limit", kMost, false, true},
        {"one byte past the limit: refused before any read", kMost + 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string content(static_cast<std::size_t>(c.size), 'v');
        // The same file is rewritten for each row, so only its size differs between them.
        temp_.write("Velmora/file.bin", content);
        for (const char* operation : {"read_file", "read_text_file"}) {
            const auto answer = call(operation, at("Velmora/file.bin"));
            EXPECT_EQ(answered_at_once_, c.at_once) << operation;
            ASSERT_EQ(answer.ok, c.ok) << answer.value;
            if (c.ok) {
                EXPECT_EQ(text_of(answer.value), content);
            } else {
                // The figures are written out, which fits because the only refused row has `kMost`
                // + 1 = 4097 bytes. A change of `kMost` or another refused row needs this text
                // adapted.
                EXPECT_EQ(answer.value,
                          "failed to read " + (temp_.path() / "Velmora" / "file.bin").string() +
                              ": the file holds 4097 bytes, more than the 4096 a read may answer");
            }
        }
    }
}

// The size is checked a second time when the queued read runs. At dispatch the file has 101 bytes
// and is accepted; it then grows to 4106, and the answer must name that new size instead of
// returning the content.
TEST_F(FsFacilityTest, AFileThatGrowsPastTheLimitBeforeItsReadIsRefused) {
    temp_.write("Velmora/growing.log", std::string(kInline + 1, 'g'));
    std::optional<CommandResult> answer;
    dispatcher_.dispatch("plugin:fs|read_file", at("Velmora/growing.log"), {"main"},
                         [&](CommandResult r) { answer = std::move(r); });
    ASSERT_FALSE(answer.has_value()) << "a file above the inline size waits for the background";
    temp_.write("Velmora/growing.log", std::string(kMost + 10, 'g'));
    run_background();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    EXPECT_NE(answer->value.get<std::string>().find("holds 4106 bytes, more than the 4096"),
              std::string::npos)
        << answer->value;
}

// Passes no limits, unlike the fixture, so the defaults apply.
TEST(FsFacilityLimits, TheDefaultLimitIsSixteenMebibytes) {
    testing::TempFolder temp;
    CommandRegistry registry;
    const auto permissions = config::permission_set();
    Dispatcher dispatcher(registry, permissions);
    bool in_background = false;
    // This runner drops the work it gets. Had the read been queued, no answer would ever come, so
    // the refusal can only stem from the check made during the call.
    register_fs_facility(registry, {temp.path(), {"Velmora"}}, [&](auto, auto) { in_background = true; });
    const auto file = temp.write("Velmora/big.bin", "");
    // One byte over: 16 * 1024 * 1024 is 16777216, and the refusal below must name 16777217.
    fs::resize_file(file, 16 * 1024 * 1024 + 1);  // sparse: nothing is written
    std::optional<CommandResult> answer;
    dispatcher.dispatch("plugin:fs|read_file", {{"path", "Velmora/big.bin"}, {"options", {{"baseDir", 14}}}},
                        {"main"}, [&](CommandResult r) { answer = std::move(r); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(in_background);
    EXPECT_NE(answer->value.get<std::string>().find("holds 16777217 bytes, more than the 16777216"),
              std::string::npos)
        << answer->value;
}

TEST_F(FsFacilityTest, WritesListsAndRemovesInsideTheScope) {
    // `Velmora` does not exist yet, as the constructor fills only `Velmora Vede`. `recursive`
    // therefore has to create three levels here.
    EXPECT_TRUE(call("mkdir", at("Velmora/a/b", {{"baseDir", 14}, {"recursive", true}})).ok);
    auto write = at("Velmora/a/b/note.txt");
    write["data"] = "hello";
    ASSERT_TRUE(call("write_text_file", write).ok);
    EXPECT_EQ(testing::read_file(temp_.path() / "Velmora/a/b/note.txt"), "hello");

    const auto listing = call("read_dir", at("Velmora/a/b"));
    ASSERT_TRUE(listing.ok);
    // Compared as a whole, so an additional entry or an additional field would fail too.
    EXPECT_EQ(listing.value,
              Json::parse(R"([{"name":"note.txt","isDirectory":false,"isFile":true,"isSymlink":false}])"));

    // The refused removal must leave the folder standing, or the recursive one in the next step
    // would find nothing to remove.
    EXPECT_FALSE(call("remove", at("Velmora/a")).ok) << "a folder with content needs recursive";
    EXPECT_TRUE(call("remove", at("Velmora/a", {{"baseDir", 14}, {"recursive", true}})).ok);
    EXPECT_FALSE(fs::exists(temp_.path() / "Velmora/a"));
}

// A path is judged by where it ends up, not by how it starts: `Velmora/../made` begins in a scope
// folder but resolves beside it. `outside.txt` lies directly in the base folder, which is not
// itself in scope.
TEST_F(FsFacilityTest, RefusesOutsideTheScopeAndTouchesNothing) {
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
        EXPECT_TRUE(answer.value.get<std::string>().starts_with("forbidden path: ")) << answer.value;
    }
    // A refusal alone would not show that the operation was left undone, so the file and the
    // folder are looked at as well.
    EXPECT_EQ(testing::read_file(temp_.path() / "outside.txt"), "secret");
    EXPECT_FALSE(fs::exists(temp_.path() / "made"));
}

TEST_F(FsFacilityTest, TheSystemProvisioningIsTheFirstSystemFileThatExists) {
    system_files_ = {temp_.path() / "etc/club/id/config.json", temp_.path() / "etc/xdg/id/config.json"};
    // No file at all is not an error: the value is null, so a caller can tell it from a file that
    // exists but cannot be read.
    EXPECT_EQ(call_command("read_system_provisioning", Json::object()).value, nullptr) << "none yet";

    temp_.write("etc/xdg/id/config.json", "{\"serverUrl\":\"http://127.0.0.5:3003\"}");
    auto answer = call_command("read_system_provisioning", Json::object());
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(text_of(answer.value), "{\"serverUrl\":\"http://127.0.0.5:3003\"}");

    // Now both files exist and the list is unchanged, so the earlier entry must win over the one
    // read before. This also shows that the choice is made at each call and not remembered.
    temp_.write("etc/club/id/config.json", "{}");
    // A path argument names nothing: the command reads only the system's files.
    answer = call_command("read_system_provisioning", at("Velmora Vede/config.json"));
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(text_of(answer.value), "{}") << "the more important folder wins";
}

// A candidate that exists but cannot be answered is a failure; it is not passed over as if it were
// missing.
TEST_F(FsFacilityTest, TheSystemProvisioningFailsAsReadsDo) {
    system_files_ = {temp_.path() / "etc/xdg/id/config.json"};
    fs::create_directories(system_files_.front());
    EXPECT_FALSE(call_command("read_system_provisioning", Json::object()).ok) << "a folder by its name";
    // The empty folder has to go first, because the next step writes a file under the same name.
    fs::remove(system_files_.front());
    temp_.write("etc/xdg/id/config.json", std::string(kMost + 1, ' '));
    const auto answer = call_command("read_system_provisioning", Json::object());
    ASSERT_FALSE(answer.ok);
    EXPECT_NE(answer.value.get<std::string>().find("more than the 4096"), std::string::npos) << answer.value;
}

// The file is known to the system command by its absolute path. The general write and remove
// commands get the same path without a `baseDir`, and it lies in neither scope folder, so both
// must fail and the content must stay as it was.
TEST_F(FsFacilityTest, TheClientCannotWriteOrRemoveTheSystemProvisioning) {
    const auto file = temp_.write("etc/xdg/id/config.json", "{}");
    system_files_ = {file};
    Json write{{"path", file.string()}, {"data", "{\"serverUrl\":\"http://evil\"}"}};
    EXPECT_FALSE(call("write_text_file", write).ok);
    EXPECT_FALSE(call("remove", {{"path", file.string()}}).ok);
    EXPECT_EQ(testing::read_file(file), "{}");
}

}  // namespace
}  // namespace veriv::commands::facilities
