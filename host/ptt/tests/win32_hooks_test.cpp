// The Windows input source with real low-level hooks, driven by SendInput: what reaches the listener, in
// which order, that the hook path allocates nothing for events that match nothing, and that the session's
// lock and a device change reach it through the hook thread's window.
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <variant>

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they build on.
#include <dbt.h>
#include <wtsapi32.h>

#include "ptt/input_source.h"
#include "ptt/listener.h"
#include "ptt/win32_notifications.h"
#include "testing/allocation_counter.h"
#include "testing/win32_input.h"

namespace veriv::ptt {
namespace {

using namespace std::chrono_literals;

using testing::key_input;
using testing::mouse_input;

// What the listener emitted, and the allocation count at each emit. Filled on the hook thread without
// allocating: a fixed array.
class Recorder {
  public:
    EmitOutcome emit(PttEvent event) {
        const std::lock_guard lock(mutex_);
        if (count_ < events_.size()) {
            events_[count_] = event;
            allocations_[count_] = testing::allocation_count();
            ++count_;
        }
        changed_.notify_all();
        return {EmitStatus::emitted, {}};
    }
    void log(std::string_view line) {
        const std::lock_guard lock(mutex_);
        if (line == "[PTT] Keyboard and mouse hooks installed") {
            installed_ = true;
            changed_.notify_all();
        }
        finished_ = finished_ || line == "[PTT] Hook listener finished normally";
    }
    bool finished() {
        const std::lock_guard lock(mutex_);
        return finished_;
    }
    bool wait_installed() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return installed_; });
    }
    // Waits until `total` events were emitted, then a little longer for any that should not come.
    std::vector<PttEvent> wait_for(std::size_t total, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return count_ >= total; });
        changed_.wait_for(lock, 200ms, [&] { return count_ > total; });
        return {events_.begin(), events_.begin() + static_cast<long>(count_)};
    }
    long allocations_at(std::size_t index) {
        const std::lock_guard lock(mutex_);
        return allocations_[index];
    }
    void clear() {
        const std::lock_guard lock(mutex_);
        count_ = 0;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<PttEvent, 64> events_{};
    std::array<long, 64> allocations_{};
    std::size_t count_ = 0;
    bool installed_ = false;
    bool finished_ = false;
};

class WindowsHooks : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        listener_ = new Listener({[](std::string_view line) { recorder_->log(line); },
                                  [](PttEvent event) { return recorder_->emit(event); },
                                  [](Listener& started) {
                                      source_ = new InputSource(
                                          started, [](std::string_view line) { recorder_->log(line); });
                                  }});
        ASSERT_TRUE(listener_->start_ptt_listener("F9").ok);
        ASSERT_TRUE(recorder_->wait_installed()) << "the hooks were not installed";
        // A Wine prefix made just now drops the first input while its desktop starts: press the combination
        // until it comes through.
        bool through = false;
        for (int attempt = 0; attempt < 20 && !through; ++attempt) {
            send({key_input(VK_F9, true), key_input(VK_F9, false)});
            through = recorder_->wait_for(2, 500ms).size() == 2;
            recorder_->clear();
        }
        ASSERT_TRUE(through) << "no input reaches the hooks";
    }

    // Stopping the source ends its message wait and joins the thread, which removes the hooks first.
    static void TearDownTestSuite() {
        delete source_;
        source_ = nullptr;
        EXPECT_TRUE(recorder_->finished()) << "the hook thread did not end normally";
    }

    void start(const char* combination) {
        ASSERT_TRUE(listener_->start_ptt_listener(combination).ok);
        recorder_->clear();
    }

    static void send(std::vector<INPUT> inputs) { ASSERT_TRUE(testing::send_input(std::move(inputs))); }

    // The listener and the recorder stay for the whole program; the hook thread ends after the suite.
    static inline Recorder* recorder_ = new Recorder();
    static inline Listener* listener_ = nullptr;
    static inline InputSource* source_ = nullptr;
};

constexpr WORD kBackQuote = 0xC0;
const auto kPress = PttEvent::press;
const auto kRelease = PttEvent::release;

struct HookCase {
    const char* title;
    const char* combination;
    std::vector<INPUT> inputs;
    std::vector<PttEvent> expected;
};

TEST_F(WindowsHooks, PressAndReleaseReachTheListenerInOrder) {
    const std::vector<HookCase> cases{
        {"plain key", "`", {key_input(kBackQuote, true), key_input(kBackQuote, false)}, {kPress, kRelease}},
        {"plain key held with auto-repeat",
         "`",
         {key_input(kBackQuote, true), key_input(kBackQuote, true), key_input(kBackQuote, true),
          key_input(kBackQuote, false)},
         {kPress, kRelease}},
        {"modifier combination",
         "CTRL+`",
         {key_input(VK_LCONTROL, true), key_input(kBackQuote, true), key_input(kBackQuote, false),
          key_input(VK_LCONTROL, false)},
         {kPress, kRelease}},
        {"required modifier released first",
         "CTRL+`",
         {key_input(VK_RCONTROL, true), key_input(kBackQuote, true), key_input(VK_RCONTROL, false),
          key_input(kBackQuote, false)},
         {kPress, kRelease}},
        {"modifier after the key",
         "CTRL+`",
         {key_input(kBackQuote, true), key_input(VK_LCONTROL, true), key_input(VK_LCONTROL, false),
          key_input(kBackQuote, false)},
         {}},
        {"side mouse button",
         "MOUSE4",
         {mouse_input(MOUSEEVENTF_XDOWN, XBUTTON1), mouse_input(MOUSEEVENTF_XUP, XBUTTON1)},
         {kPress, kRelease}},
        {"the other side mouse button",
         "MOUSE4",
         {mouse_input(MOUSEEVENTF_XDOWN, XBUTTON2), mouse_input(MOUSEEVENTF_XUP, XBUTTON2)},
         {}},
        {"middle button with shift",
         "SHIFT+MOUSE3",
         {key_input(VK_LSHIFT, true), mouse_input(MOUSEEVENTF_MIDDLEDOWN), mouse_input(MOUSEEVENTF_MIDDLEUP),
          key_input(VK_LSHIFT, false)},
         {kPress, kRelease}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        start(c.combination);
        send(c.inputs);
        EXPECT_EQ(recorder_->wait_for(c.expected.size()), c.expected);
    }
}

TEST_F(WindowsHooks, EventsThatMatchNothingAllocateNothingOnTheHookPath) {
    start("F9");
    // What one press costs by itself (its log line): measured first, then with unmatched events before it.
    long before = testing::allocation_count();
    send({key_input(VK_F9, true)});
    ASSERT_EQ(recorder_->wait_for(1).size(), 1u);
    const long press_alone = recorder_->allocations_at(0) - before;
    send({key_input(VK_F9, false)});
    ASSERT_EQ(recorder_->wait_for(2).size(), 2u);

    std::vector<INPUT> unmatched;
    for (WORD letter = 'A'; letter <= 'Z'; ++letter) {
        unmatched.push_back(key_input(letter, true));
        unmatched.push_back(key_input(letter, false));
    }
    for (const auto& input :
         {key_input(VK_LSHIFT, true), key_input(VK_LSHIFT, false), mouse_input(MOUSEEVENTF_LEFTDOWN),
          mouse_input(MOUSEEVENTF_LEFTUP), mouse_input(MOUSEEVENTF_MOVE), key_input(VK_F9, true)}) {
        unmatched.push_back(input);
    }
    recorder_->clear();
    before = testing::allocation_count();
    send(unmatched);
    ASSERT_EQ(recorder_->wait_for(1).size(), 1u);
    EXPECT_EQ(recorder_->allocations_at(0) - before, press_alone);
    send({key_input(VK_F9, false)});
    recorder_->wait_for(2);
}

// What Windows sends the window: a session change, or a device interface that arrived or went away.
struct Notice {
    UINT message;
    WPARAM detail;
};
constexpr Notice kLock{WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK};
constexpr Notice kUnlock{WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK};
constexpr Notice kSwitchedAway{WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT};
constexpr Notice kSwitchedBack{WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT};
constexpr Notice kUnplugged{WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE};
constexpr Notice kPlugged{WM_DEVICECHANGE, DBT_DEVICEARRIVAL};

// A session change is posted behind the input before it, which the hook procedure queues with a posted
// message too, so the thread sees both in the order they happened. A device notice carries a pointer and
// can only be sent, which the thread handles before its posted messages: the caller first waits until the
// input before it has arrived.
void tell(const Notice& notice) {
    DEV_BROADCAST_DEVICEINTERFACE_W device{};
    device.dbcc_size = sizeof device;
    device.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kNotificationWindowClass, nullptr);
    ASSERT_NE(window, nullptr) << "the hook thread has no notification window";
    if (notice.message == WM_DEVICECHANGE) {
        SendMessageW(window, notice.message, notice.detail, reinterpret_cast<LPARAM>(&device));
    } else {
        ASSERT_TRUE(PostMessageW(window, notice.message, notice.detail, 0));
    }
}

// Waits until this many events were emitted since the case began.
struct Emitted {
    std::size_t count;
};

using Step = std::variant<INPUT, Notice, Emitted>;

struct NoticeCase {
    const char* title;
    const char* combination;
    std::vector<Step> steps;
    std::vector<PttEvent> expected;
};

TEST_F(WindowsHooks, ALockOrADeviceChangeReleasesAHeldCombination) {
    const std::vector<NoticeCase> cases{
        // The key's release went to the secure desktop: it never comes.
        {"locked while held, presses count from the unlock",
         "F9",
         {key_input(VK_F9, true), kLock, key_input(VK_F9, true), kUnlock, key_input(VK_F9, true),
          key_input(VK_F9, false)},
         {kPress, kRelease, kPress, kRelease}},
        {"switched to another user while held",
         "MOUSE4",
         {mouse_input(MOUSEEVENTF_XDOWN, XBUTTON1), kSwitchedAway, mouse_input(MOUSEEVENTF_XUP, XBUTTON1),
          kSwitchedBack},
         {kPress, kRelease}},
        {"the keyboard unplugged while held",
         "F9",
         {key_input(VK_F9, true), kUnplugged, key_input(VK_F9, false)},
         {kPress, kRelease}},
        {"a mouse plugged in while held",
         "F9",
         {key_input(VK_F9, true), kPlugged, key_input(VK_F9, false)},
         {kPress, kRelease}},
        {"a lock with nothing held", "F9", {kLock, kUnlock}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        start(c.combination);
        for (const auto& step : c.steps) {
            if (const auto* input = std::get_if<INPUT>(&step)) {
                send({*input});
            } else if (const auto* emitted = std::get_if<Emitted>(&step)) {
                ASSERT_EQ(recorder_->wait_for(emitted->count).size(), emitted->count);
            } else {
                tell(std::get<Notice>(step));
            }
        }
        EXPECT_EQ(recorder_->wait_for(c.expected.size()), c.expected);
    }
}

}  // namespace
}  // namespace veriv::ptt
