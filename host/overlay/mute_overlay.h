// The mute overlay's show and hide logic: each request shows the badge, and only the newest request's
// hide acts, 1.5 s after it, with a short pause for the document's fade-out before the window hides.
// Requests that arrive while the badge document is still loading wait for it: a script run before then
// would be lost, and the badge would never show.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/overlay_layout.h"

namespace veriv::overlay {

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

// The outcome of one show request: none once the badge is shown, else the error text.
using ShowAnswer = std::function<void(std::optional<std::string> error)>;

// Calls come from one thread (the one that runs the window operations).
class MuteOverlay {
  public:
    explicit MuteOverlay(MuteOverlayHooks hooks);

    // show_mute_overlay: answered at once, or when the loading document has loaded or failed to.
    void show_mute_overlay(bool muted, ShowAnswer answer);

    // The badge document began to load (again); requests from now on wait for it.
    void document_loading();
    // The badge document has loaded (ok) or failed to; waiting requests are shown or fail.
    void document_loaded(bool ok);

    std::uint64_t generation() const { return generation_.load(); }

  private:
    enum class Document { loading, loaded, failed };

    std::optional<std::string> show_now(bool muted);
    void fade_out(std::uint64_t generation);
    void hide(std::uint64_t generation);

    MuteOverlayHooks hooks_;
    std::atomic<std::uint64_t> generation_{0};
    Document document_ = Document::loading;
    // While the document loads only the newest state matters: one show answers every waiting request.
    std::optional<bool> waiting_muted_;
    std::vector<ShowAnswer> waiting_answers_;
};

}  // namespace veriv::overlay
