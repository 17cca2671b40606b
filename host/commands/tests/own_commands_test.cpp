/*
 * Checks the application's own commands with everything around them replaced: the settings path,
 * the system queries, the opening of addresses, the tray state and the background runner. The
 * fixture's members serve as inputs, such as the output a query returns, and as records of what
 * was asked. The replacements read them at call time, so a test sets them first and then calls.
 * `call` also runs the queued background work, while one test dispatches by hand to look at the
 * state before that.
 */
#include "commands/own_commands.h"

#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "testing/temp_folder.h"

namespace veriv::commands {
namespace {

class OwnCommandsTest : public ::testing::Test {
  protected:
    // `permissions_` stays default-constructed and is never filled, as own commands are looked up
    // without a permission.
    OwnCommandsTest() : dispatcher_(registry_, permissions_) {
        register_own_commands(
            registry_,
            {&flag_, [this] { return path_; },
             [this](const std::vector<std::string>& args) {
                 // Each query is recorded before it is answered, so tests can count them. The
                 // arguments decide the answer: the UUID query gets `uuid_output_`, and anything
                 // else is taken for the MAC query.
                 queries_.push_back(args);
                 return args == machine_id::kUuidQuery ? uuid_output_ : mac_output_;
             },
             [this](const std::string& url) -> std::optional<std::string> {
                 // The address is noted even if an error follows, so `opened_` lists the attempts
                 // that reached this point, not the successes.
                 opened_.push_back(url);
                 return open_error_;
             },
             [this] { return tray_; }},
            [this](std::function<CommandResult()> work, Reply reply) {
                // Queued instead of run, which lets a test check that the call itself did no work.
                background_.push_back([work = std::move(work), reply = std::move(reply)] { reply(work()); });
            });
    }

    // The answer, once the background work the call left (if any) has run.
    CommandResult call(const std::string& name, Json args = Json::object()) {
        CommandResult out = CommandResult::failure("no answer");
        dispatcher_.dispatch(name, args, {"main"}, [&](CommandResult r) { out = std::move(r); });
        run_background();
        return out;
    }

    void run_background() {
        // Taking the queue over first allows a task to queue further work without invalidating the
        // loop.
        auto work = std::move(background_);
        background_.clear();
        for (auto& task : work) {
            task();
        }
    }

    testing::TempFolder temp_;
    CommandRegistry registry_;
    PermissionSet permissions_;
    Dispatcher dispatcher_;
    // Starts as true, so a command that stores false makes a visible change. The commands get a
    // pointer to it, and the tests read the same object.
    std::atomic<bool> flag_{true};
    std::optional<std::string> path_;
    std::string uuid_output_;
    std::string mac_output_;
    std::vector<std::vector<std::string>> queries_;
    std::vector<std::string> opened_;
    std::optional<std::string> open_error_;
    std::vector<std::function<void()>> background_;
    bool tray_ = true;
};

TEST_F(OwnCommandsTest, SetMinimizeToTraySavesAndAnswersWithThePath) {
    // The folder does not exist yet, so saving has to create it too.
    path_ = (temp_.path() / "new-folder" / "settings.conf").string();
    const auto answer = call("set_minimize_to_tray", {{"enabled", false}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, "OK: saved to " + *path_);
    EXPECT_EQ(testing::read_file(*path_), "false");
    EXPECT_FALSE(flag_.load());
    EXPECT_EQ(call("get_minimize_to_tray").value, false);
}

// The answer is the flag and the tray taken together. With the flag on and no tray it is false,
// yet the stored flag must stay true, so that the user's choice survives a session without a tray.
TEST_F(OwnCommandsTest, MinimizeToTrayAnswersWhatACloseDoesWithAndWithoutATray) {
    struct Case {
        const char* title;
        bool flag;
        bool tray;
        bool minimize_to_tray;
    };
    const Case cases[] = {
        {"flag on, tray present: hides", true, true, true},
        {"flag off, tray present: closes", false, true, false},
        {"flag on, no notification area: closes", true, false, false},
        {"flag off, no notification area: closes", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        flag_.store(c.flag);
        tray_ = c.tray;
        EXPECT_EQ(call("get_minimize_to_tray").value, c.minimize_to_tray);
        EXPECT_EQ(call("get_tray_available").value, c.tray);
        EXPECT_EQ(flag_.load(), c.flag) << "asking changes nothing";
    }
}

// A failed save is reported in the text of a successful answer, so callers have to read the value
// and not just `ok`. The flag changes for the running program even though nothing was saved.
TEST_F(OwnCommandsTest, SetMinimizeToTrayWithoutPathStillChangesTheFlag) {
    const auto answer = call("set_minimize_to_tray", {{"enabled", false}});
    EXPECT_TRUE(answer.ok) << "never fails as a call";
    EXPECT_EQ(answer.value, "ERROR: no config path");
    EXPECT_FALSE(flag_.load());
}

// The wrong type is refused before the body runs, so the flag keeps its starting value. The error
// has to name both the argument and the command.
TEST_F(OwnCommandsTest, SetMinimizeToTrayWithTextLeavesTheFlag) {
    const auto answer = call("set_minimize_to_tray", {{"enabled", "yes"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.value.get<std::string>().find("enabled"), std::string::npos);
    EXPECT_NE(answer.value.get<std::string>().find("set_minimize_to_tray"), std::string::npos);
    EXPECT_TRUE(flag_.load());
}

TEST_F(OwnCommandsTest, HardwareIdRunsBothQueriesAtEachCall) {
    uuid_output_ = "UUID\r\n4C4C4544-0042-3510-8052-B4C04F303032\r\n";
    mac_output_ = "MACAddress\r\n00:1A:2B:3C:4D:5E\r\n";
    const auto first = call("get_hardware_id", {{"unexpected", true}});
    const auto second = call("get_hardware_id");
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.value, second.value);
    // The seed is the two identifiers joined by a colon, without the header lines and line ends of
    // the query output.
    EXPECT_EQ(first.value, machine_id::hash_seed("4C4C4544-0042-3510-8052-B4C04F303032:00:1A:2B:3C:4D:5E"));
    // Two calls with two queries each: no result is kept between calls. That is also why the
    // emptied outputs below change the next answer.
    EXPECT_EQ(queries_.size(), 4u);
    uuid_output_.clear();
    mac_output_.clear();
    EXPECT_EQ(call("get_hardware_id").value, "Failed to get hardware identifiers");
}

TEST_F(OwnCommandsTest, HardwareIdIsWorkedOutInTheBackground) {
    uuid_output_ = "UUID\r\n4C4C4544-0042-3510-8052-B4C04F303032\r\n";
    std::optional<CommandResult> answer;
    dispatcher_.dispatch("get_hardware_id", Json::object(), {"main"},
                         [&](CommandResult r) { answer = std::move(r); });
    EXPECT_FALSE(answer.has_value()) << "the call returns to the UI thread unanswered";
    // Both the answer and the queries must wait for the queue; running the queries first and
    // delaying only the reply would still block the caller.
    EXPECT_TRUE(queries_.empty()) << "no query runs on the calling thread";
    run_background();
    ASSERT_TRUE(answer.has_value());
    // One identifier is enough. The missing MAC leaves its place empty, but the colon stays in the
    // seed, so dropping it would change the result for such machines.
    EXPECT_EQ(answer->value, machine_id::hash_seed("4C4C4544-0042-3510-8052-B4C04F303032:"));
    EXPECT_EQ(queries_.size(), 2u);
}

// A refused address must not reach the opener, while an accepted one does and may still fail
// there; the opener's error text then becomes the answer.
TEST_F(OwnCommandsTest, OpenUrlHandsOutOnlyScopedAddresses) {
    EXPECT_TRUE(call("open_url", {{"url", "https://example.org"}}).ok);
    const auto refused = call("open_url", {{"url", "file:///etc/passwd"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Not allowed to open url file:///etc/passwd");
    open_error_ = "no handler";
    EXPECT_EQ(call("open_url", {{"url", "mailto:a@b.c"}}).value, "no handler");
    // Two entries from three calls: the refused address is absent, and the one whose opening
    // failed is present.
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.org", "mailto:a@b.c"}));
}

}  // namespace
}  // namespace veriv::commands
