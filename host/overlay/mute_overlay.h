// The mute overlay's show and hide logic: each request shows the badge, and only the newest request's
// hide acts, 1.5 s after it, with a short pause for the document's fade-out before the window hides.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veriv::overlay {

inline constexpr std::chrono::milliseconds kBadgeVisibleFor{1500};
inline constexpr std::chrono::milliseconds kFadeOutPause{120};  // the document fades out in 0.1 s

// The overlay window as the logic uses it; operations answer an error text on failure.
class OverlayWindow {
  public:
    virtual ~OverlayWindow() = default;
    virtual std::optional<std::string> show() = 0;
    virtual std::optional<std::string> evaluate(std::string_view script) = 0;
    virtual void hide() = 0;
};

struct MuteOverlayHooks {
    // The window "mute-overlay", or nullptr when it could not be created.
    std::function<OverlayWindow*()> find_window;
    // Runs the task once after the delay; tasks may be run on any one thread.
    std::function<void(std::chrono::milliseconds delay, std::function<void()> task)> after;
};

class MuteOverlay {
  public:
    explicit MuteOverlay(MuteOverlayHooks hooks);

    // show_mute_overlay: none on success, else the error text.
    std::optional<std::string> show_mute_overlay(bool muted);

    std::uint64_t generation() const { return generation_.load(); }

  private:
    void fade_out(std::uint64_t generation);
    void hide(std::uint64_t generation);

    MuteOverlayHooks hooks_;
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace veriv::overlay
