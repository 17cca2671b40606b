/*
 * Checks the parsing of shortcut texts and the facility that registers them for a window. Parsing
 * turns different spellings into one modifier mask and key name, and the later steps compare
 * these. For the facility, a fake grabber stands in for the system and a recorder takes the
 * messages sent to windows. Tests register through the dispatcher, feed key events straight into
 * `on_key`, and then look at the recorded messages and the held grabs.
 */
#include "commands/facilities/global_shortcuts.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "config/permissions.h"
#include "testing/key_cases.h"

namespace veriv::commands::facilities {
namespace {

// `modifiers` is a mask of `Accelerator` bits, 0 for none, and `key` is the one name that all
// spellings of the key are reduced to.
struct AcceleratorCase {
    const char* text;
    unsigned modifiers;
    const char* key;
};

// Letter case does not matter, as `shift+f9` gives `F9`. Longer key names are shortened (`KeyK` to
// `K`, `Digit1` to `1`, `ArrowUp` to `Up`), while `Esc` and `/` become the names `Escape` and
// `Slash`.
TEST(ParseAccelerator, AcceptsModifierWordsAndKeyNames) {
    using A = Accelerator;
    const std::vector<AcceleratorCase> cases{
        {"CommandOrControl+Shift+M", A::control | A::shift, "M"},
        {"ctrl+alt+KeyK", A::control | A::alt, "K"},
        {"Super+Digit1", A::super, "1"},
        {"F13", 0, "F13"},
        {"shift+f9", A::shift, "F9"},
        {"Alt+Space", A::alt, "Space"},
        {"Control+ArrowUp", A::control, "Up"},
        {"Option+Esc", A::alt, "Escape"},
        {"numpad5", 0, "Numpad5"},
        {"Ctrl+/", A::control, "Slash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_accelerator(c.text);
        ASSERT_TRUE(std::holds_alternative<Accelerator>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<Accelerator>(parsed), (Accelerator{c.modifiers, c.key}));
    }
}

// The text is taken apart at each plus sign, so `Ctrl+` has an empty second part and the empty
// text is a single empty part. `Hyper` is no modifier word and is looked up as a key, so the error
// names it and not `Q`.
TEST(ParseAccelerator, RefusesWhatIsNotOneKeyWithModifiers) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"Ctrl+Shift", "invalid shortcut \"Ctrl+Shift\": no key"},
        {"A+B", "invalid shortcut \"A+B\": more than one key"},
        {"Ctrl+", "invalid shortcut \"Ctrl+\": empty part"},
        {"", "invalid shortcut \"\": empty part"},
        {"Hyper+Q", "invalid shortcut \"Hyper+Q\": unknown key \"Hyper\""},
        {"Ctrl+F25", "invalid shortcut \"Ctrl+F25\": unknown key \"F25\""},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = parse_accelerator(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), error);
    }
}

TEST(ParseAccelerator, AgreesWithTheClientOnTheSharedCases) {
    // Translates the modifier names of the shared file into bits. The lookup uses `at`, which
    // throws on an unknown name, so a misspelt modifier fails the test instead of counting as
    // none.
    const std::map<std::string, unsigned> modifier_bits{{"Shift", Accelerator::shift},
                                                        {"Control", Accelerator::control},
                                                        {"Alt", Accelerator::alt},
                                                        {"Super", Accelerator::super}};
    const auto cases = shared_key_cases().at("accelerators");
    // With an empty list the loop would check nothing and the test would pass.
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        const auto text = c.at("accelerator").get<std::string>();
        SCOPED_TRACE(c.at("title").get<std::string>() + ": \"" + text + "\"");
        const auto parsed = parse_accelerator(text);
        // A null key marks a text that has to be refused. Only the refusal is compared, not its
        // wording.
        if (c.at("key").is_null()) {
            EXPECT_TRUE(std::holds_alternative<std::string>(parsed));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Accelerator>(parsed)) << std::get<std::string>(parsed);
        unsigned modifiers = 0;
        for (const auto& name : c.at("modifiers")) {
            // Bits are combined with OR, so the order in which the file lists the modifiers does
            // not matter.
            modifiers |= modifier_bits.at(name.get<std::string>());
        }
        EXPECT_EQ(std::get<Accelerator>(parsed), (Accelerator{modifiers, c.at("key").get<std::string>()}));
    }
}

// Keeps the held grabs in a set, so a test can see what is left after a failure or a release. As
// with the interface, an empty optional means success and a text is the reason for a refusal.
class FakeGrabber : public ShortcutGrabber {
  public:
    std::optional<std::string> grab(const Accelerator& a) override {
        // Compares the key alone, so `F12` is refused with any modifiers. Tests that need a grab
        // to succeed have to use another key.
        if (a.key == refused_key) {
            return "taken by another program";
        }
        grabbed.insert(a);
        return std::nullopt;
    }
    void ungrab(const Accelerator& a) override { grabbed.erase(a); }
    void stop() override {}

    std::set<Accelerator> grabbed;
    std::string refused_key = "F12";
};

class GlobalShortcutsTest : public ::testing::Test {
  protected:
    GlobalShortcutsTest()
        : permissions_(config::permission_set()),
          dispatcher_(registry_, permissions_),
          shortcuts_(grabber_, [this](const std::string& label, std::uint64_t callback, const Json& message) {
              // Records each message with its window and callback number instead of delivering it.
              sent_.push_back({{"label", label}, {"callback", callback}, {"message", message}});
          }) {
        shortcuts_.register_facility(registry_);
    }

    CommandResult call(const std::string& operation, Json args) {
        // Stays in place if the command does not answer during the dispatch, so a missing answer
        // shows up as a failure.
        CommandResult out = CommandResult::failure("no answer");
        dispatcher_.dispatch("plugin:global-shortcut|" + operation, args, {"main"},
                             [&](CommandResult r) { out = std::move(r); });
        return out;
    }

    FakeGrabber grabber_;
    CommandRegistry registry_;
    PermissionSet permissions_;
    Dispatcher dispatcher_;
    GlobalShortcuts shortcuts_;
    std::vector<Json> sent_;
};

// Five events must give two messages. The first press and the first release count; the repeated
// press, the second release and the combination without Shift send nothing.
TEST_F(GlobalShortcutsTest, SendsPressAndReleaseOnceEachToTheHandler) {
    ASSERT_TRUE(call("register", {{"shortcuts", {"Ctrl+Shift+M"}}, {"handler", 5}}).ok);
    // Spelled with other names, order and case than at registration: the lookup compares the
    // parsed form.
    EXPECT_EQ(call("is_registered", {{"shortcut", "shift+control+m"}}).value, true);
    const Accelerator combo{Accelerator::control | Accelerator::shift, "M"};
    shortcuts_.on_key(combo, true);
    shortcuts_.on_key(combo, true);  // auto-repeat
    shortcuts_.on_key(combo, false);
    shortcuts_.on_key(combo, false);
    shortcuts_.on_key({Accelerator::control, "M"}, true);  // not registered
    ASSERT_EQ(sent_.size(), 2u);
    // The message carries the text as it was registered, not the reduced form, so the page gets
    // back the string it knows.
    EXPECT_EQ(sent_[0], (Json{{"label", "main"},
                              {"callback", 5},
                              {"message", {{"shortcut", "Ctrl+Shift+M"}, {"id", 1}, {"state", "Pressed"}}}}));
    EXPECT_EQ(sent_[1]["message"]["state"], "Released");
}

// `Alt+F1` alone could be grabbed, but `Alt+F12` in the same call is refused. Neither may remain,
// whether as a grab or as a registration.
TEST_F(GlobalShortcutsTest, RegistrationIsAllOrNothing) {
    const auto refused = call("register", {{"shortcuts", {"Alt+F1", "Alt+F12"}}, {"handler", 1}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "failed to register shortcut \"Alt+F12\": taken by another program");
    EXPECT_TRUE(grabber_.grabbed.empty());
    EXPECT_EQ(call("is_registered", {{"shortcut", "Alt+F1"}}).value, false);

    ASSERT_TRUE(call("register", {{"shortcuts", {"Alt+F1"}}, {"handler", 1}}).ok);
    // The duplicate is found by its parsed form, yet the error quotes the spelling of the new
    // request.
    EXPECT_EQ(call("register", {{"shortcuts", {"alt+f1"}}, {"handler", 2}}).value,
              "shortcut \"alt+f1\" is already registered");
    EXPECT_FALSE(call("register", {{"shortcuts", {"Alt+Nope"}}, {"handler", 2}}).ok);
}

// The limit counts what the window already holds plus the whole request: 6 + 3 = 9 is refused
// without taking any of the three, 6 + 2 = 8 is accepted, and a ninth is refused again. Giving
// back `F1` leaves 7, so `F9` then fits.
TEST_F(GlobalShortcutsTest, AWindowHoldsAtMostEightShortcuts) {
    ASSERT_TRUE(call("register", {{"shortcuts", {"F1", "F2", "F3", "F4", "F5", "F6"}}, {"handler", 1}}).ok);
    const auto too_many = call("register", {{"shortcuts", {"F7", "F8", "F9"}}, {"handler", 1}});
    EXPECT_EQ(too_many.value, "too many shortcuts: a window may register at most 8");
    EXPECT_EQ(grabber_.grabbed.size(), 6u);
    ASSERT_TRUE(call("register", {{"shortcuts", {"F7", "F8"}}, {"handler", 1}}).ok);
    EXPECT_FALSE(call("register", {{"shortcuts", {"F9"}}, {"handler", 1}}).ok);
    // Given back, a place is free again.
    ASSERT_TRUE(call("unregister", {{"shortcuts", {"F1"}}}).ok);
    EXPECT_TRUE(call("register", {{"shortcuts", {"F9"}}, {"handler", 1}}).ok);
    EXPECT_EQ(grabber_.grabbed.size(), 8u);
}

TEST_F(GlobalShortcutsTest, UnregisterAndANewDocumentReleaseTheGrabs) {
    ASSERT_TRUE(call("register", {{"shortcuts", {"Alt+F1", "Alt+F2"}}, {"handler", 1}}).ok);
    EXPECT_EQ(grabber_.grabbed.size(), 2u);
    ASSERT_TRUE(call("unregister", {{"shortcuts", {"Alt+F1"}}}).ok);
    EXPECT_EQ(grabber_.grabbed.size(), 1u);
    EXPECT_EQ(call("is_registered", {{"shortcut", "Alt+F1"}}).value, false);
    // Releases what the window still holds, here only `Alt+F2`. The key event after it must find
    // no registration, or a message would go to a callback of the document that is gone.
    shortcuts_.forget_window("main");
    EXPECT_TRUE(grabber_.grabbed.empty());
    shortcuts_.on_key({Accelerator::alt, "F2"}, true);
    EXPECT_TRUE(sent_.empty());
}

}  // namespace
}  // namespace veriv::commands::facilities
