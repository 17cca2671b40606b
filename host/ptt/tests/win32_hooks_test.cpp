// The Windows input source with real low-level hooks, driven by SendInput: what reaches the listener, in
// which order, and that the hook path allocates nothing for events that match nothing.
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <windows.h>

#include "ptt/input_source.h"
#include "ptt/listener.h"
#include "testing/allocation_counter.h"

namespace veriv::ptt {
namespace {

using namespace std::chrono_literals;

INPUT key(WORD vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return input;
}

INPUT button(DWORD flags, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.mouseData = data;
    return input;
}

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
    }
    bool wait_installed() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return installed_; });
    }
    // Waits until `total` events were emitted, then a little longer for any that should not come.
    std::vector<PttEvent> wait_for(std::size_t total) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [&] { return count_ >= total; });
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
};

class WindowsHooks : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        listener_ = new Listener({[](std::string_view line) { recorder_->log(line); },
                                  [](PttEvent event) { return recorder_->emit(event); },
                                  [](Listener& started) {
                                      std::thread([&started] {
                                          run_input_source(
                                              started, [](std::string_view line) { recorder_->log(line); });
                                      }).detach();
                                  }});
        ASSERT_TRUE(listener_->start_ptt_listener("F9").ok);
        ASSERT_TRUE(recorder_->wait_installed()) << "the hooks were not installed";
    }

    void start(const char* combination) {
        ASSERT_TRUE(listener_->start_ptt_listener(combination).ok);
        recorder_->clear();
    }

    static void send(std::vector<INPUT> inputs) {
        ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
    }

    // The hook thread outlives the tests: both stay for the whole program.
    static inline Recorder* recorder_ = new Recorder();
    static inline Listener* listener_ = nullptr;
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
        {"plain key", "`", {key(kBackQuote, true), key(kBackQuote, false)}, {kPress, kRelease}},
        {"plain key held with auto-repeat",
         "`",
         {key(kBackQuote, true), key(kBackQuote, true), key(kBackQuote, true), key(kBackQuote, false)},
         {kPress, kRelease}},
        {"modifier combination",
         "CTRL+`",
         {key(VK_LCONTROL, true), key(kBackQuote, true), key(kBackQuote, false), key(VK_LCONTROL, false)},
         {kPress, kRelease}},
        {"required modifier released first",
         "CTRL+`",
         {key(VK_RCONTROL, true), key(kBackQuote, true), key(VK_RCONTROL, false), key(kBackQuote, false)},
         {kPress, kRelease}},
        {"modifier after the key",
         "CTRL+`",
         {key(kBackQuote, true), key(VK_LCONTROL, true), key(VK_LCONTROL, false), key(kBackQuote, false)},
         {}},
        {"side mouse button",
         "MOUSE4",
         {button(MOUSEEVENTF_XDOWN, XBUTTON1), button(MOUSEEVENTF_XUP, XBUTTON1)},
         {kPress, kRelease}},
        {"the other side mouse button",
         "MOUSE4",
         {button(MOUSEEVENTF_XDOWN, XBUTTON2), button(MOUSEEVENTF_XUP, XBUTTON2)},
         {}},
        {"middle button with shift",
         "SHIFT+MOUSE3",
         {key(VK_LSHIFT, true), button(MOUSEEVENTF_MIDDLEDOWN), button(MOUSEEVENTF_MIDDLEUP),
          key(VK_LSHIFT, false)},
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
    send({key(VK_F9, true)});
    ASSERT_EQ(recorder_->wait_for(1).size(), 1u);
    const long press_alone = recorder_->allocations_at(0) - before;
    send({key(VK_F9, false)});
    ASSERT_EQ(recorder_->wait_for(2).size(), 2u);

    std::vector<INPUT> unmatched;
    for (WORD letter = 'A'; letter <= 'Z'; ++letter) {
        unmatched.push_back(key(letter, true));
        unmatched.push_back(key(letter, false));
    }
    for (const auto& input : {key(VK_LSHIFT, true), key(VK_LSHIFT, false), button(MOUSEEVENTF_LEFTDOWN),
                              button(MOUSEEVENTF_LEFTUP), button(MOUSEEVENTF_MOVE), key(VK_F9, true)}) {
        unmatched.push_back(input);
    }
    recorder_->clear();
    before = testing::allocation_count();
    send(unmatched);
    ASSERT_EQ(recorder_->wait_for(1).size(), 1u);
    EXPECT_EQ(recorder_->allocations_at(0) - before, press_alone);
    send({key(VK_F9, false)});
    recorder_->wait_for(2);
}

}  // namespace
}  // namespace veriv::ptt
