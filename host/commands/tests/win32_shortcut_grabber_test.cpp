// Global shortcuts on Windows: RegisterHotKey driven by SendInput, with the release that Windows does not
// report found by watching the key.
#include "commands/facilities/win32_shortcut_grabber.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>
#include <windows.h>

#include "testing/win32_input.h"

namespace veriv::commands::facilities {
namespace {

using namespace std::chrono_literals;

using testing::key_input;

void send(std::vector<INPUT> inputs) {
    ASSERT_TRUE(testing::send_input(std::move(inputs)));
}

struct KeyEvent {
    std::string key;
    bool pressed;
    bool operator==(const KeyEvent&) const = default;
};

class Events {
  public:
    void add(const Accelerator& accelerator, bool pressed) {
        const std::lock_guard lock(mutex_);
        events_.push_back({accelerator.key, pressed});
        changed_.notify_all();
    }
    // Waits until `total` events arrived, then a little longer for any that should not come.
    std::vector<KeyEvent> wait_for(std::size_t total, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return events_.size() >= total; });
        changed_.wait_for(lock, 300ms, [&] { return events_.size() > total; });
        return std::exchange(events_, {});
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<KeyEvent> events_;
};

TEST(Win32ShortcutGrabber, PressAndReleaseOfAGrabbedShortcutArriveOnce) {
    Events events;
    Win32ShortcutGrabber grabber(
        [&](const Accelerator& accelerator, bool pressed) { events.add(accelerator, pressed); });
    const Accelerator shortcut{Accelerator::control, "F8"};
    ASSERT_EQ(grabber.grab(shortcut), std::nullopt);
    // A Wine prefix made just now drops the first input while its desktop starts: press the shortcut until
    // it comes through.
    bool through = false;
    for (int attempt = 0; attempt < 20 && !through; ++attempt) {
        send({key_input(VK_LCONTROL, true), key_input(VK_F8, true), key_input(VK_F8, false),
              key_input(VK_LCONTROL, false)});
        through = events.wait_for(2, 500ms).size() == 2;
    }
    ASSERT_TRUE(through) << "no input reaches the shortcut";

    send({key_input(VK_LCONTROL, true), key_input(VK_F8, true), key_input(VK_F8, true),
          key_input(VK_F8, true)});
    EXPECT_EQ(events.wait_for(1), (std::vector<KeyEvent>{{"F8", true}})) << "auto-repeat presses once";
    send({key_input(VK_F8, false), key_input(VK_LCONTROL, false)});
    EXPECT_EQ(events.wait_for(1), (std::vector<KeyEvent>{{"F8", false}}));

    send({key_input(VK_F8, true), key_input(VK_F8, false)});
    EXPECT_EQ(events.wait_for(0), std::vector<KeyEvent>{}) << "without Control it is not the shortcut";

    grabber.ungrab(shortcut);
    send({key_input(VK_LCONTROL, true), key_input(VK_F8, true), key_input(VK_F8, false),
          key_input(VK_LCONTROL, false)});
    EXPECT_EQ(events.wait_for(0), std::vector<KeyEvent>{}) << "an ungrabbed shortcut is quiet";
}

TEST(Win32ShortcutGrabber, RefusesWhatItCannotGrab) {
    Win32ShortcutGrabber first([](const Accelerator&, bool) {});
    Win32ShortcutGrabber second([](const Accelerator&, bool) {});
    const Accelerator shortcut{Accelerator::control | Accelerator::shift, "M"};
    ASSERT_EQ(first.grab(shortcut), std::nullopt);
    const auto taken = second.grab(shortcut);
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->starts_with("another program holds it")) << *taken;

    const auto unknown = first.grab({0, "NoSuchKey"});
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(*unknown, "the key NoSuchKey is not on this keyboard");
}

TEST(Win32ShortcutGrabber, StopReleasesTheGrabsAndRefusesNewOnes) {
    Events events;
    Win32ShortcutGrabber first(
        [&](const Accelerator& accelerator, bool pressed) { events.add(accelerator, pressed); });
    const Accelerator shortcut{Accelerator::control | Accelerator::alt, "F7"};
    ASSERT_EQ(first.grab(shortcut), std::nullopt);
    first.stop();

    send({key_input(VK_LCONTROL, true), key_input(VK_LMENU, true), key_input(VK_F7, true),
          key_input(VK_F7, false), key_input(VK_LMENU, false), key_input(VK_LCONTROL, false)});
    EXPECT_EQ(events.wait_for(0), std::vector<KeyEvent>{}) << "nothing arrives after the stop";
    EXPECT_EQ(first.grab(shortcut), std::optional<std::string>("the application is ending"));
    first.ungrab(shortcut);

    Win32ShortcutGrabber second([](const Accelerator&, bool) {});
    EXPECT_EQ(second.grab(shortcut), std::nullopt) << "the stopped grabber let go of it";
}

}  // namespace
}  // namespace veriv::commands::facilities
