// The mute overlay's show and hide logic: each request shows the badge, and only the newest request's
// hide acts, 1.5 s after it, with a short pause for the document's fade-out before the window hides.
// Requests that arrive while the badge document is still loading wait for it: a script run before then
// would be lost, and the badge would never show.
// Beside those flashes the client may ask for what stays up while a game is in front: the muted badge for as
// long as the microphone is off, and the names of who speaks. The window then shows for as long as anything
// is drawn, cut to what is.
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
#include "overlay/overlay_shape.h"

namespace veriv::overlay {

// The overlay window as the logic uses it; operations answer an error text on failure.
class OverlayWindow {
  public:
    virtual ~OverlayWindow() = default;
    // Shows the window, raised above the others.
    virtual std::optional<std::string> show() = 0;
    virtual std::optional<std::string> evaluate(std::string_view script) = 0;
    // Runs the script and hands its value, as text, to `answer` later on the same thread (empty when the
    // document gave none).
    virtual void ask(std::string_view script, std::function<void(std::string value)> answer) = 0;
    // Sizes and cuts the window to what is drawn.
    virtual void set_shape(const OverlayShape& shape) = 0;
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

// What the client wants up until it says otherwise (set_overlay_state).
struct OverlayState {
    // The muted badge stays up.
    bool muted_badge = false;
    // Who speaks, in the order shown; at most kMaxSpeakers are drawn.
    std::vector<std::string> speakers;
};

// Calls come from one thread (the one that runs the window operations).
class MuteOverlay {
  public:
    explicit MuteOverlay(MuteOverlayHooks hooks);

    // show_mute_overlay: answered at once, or when the loading document has loaded or failed to.
    void show_mute_overlay(bool muted, ShowAnswer answer);

    // set_overlay_state: answered at once; a document that is loading draws it once it has loaded.
    std::optional<std::string> set_state(OverlayState state);

    // The badge document began to load (again); requests from now on wait for it.
    void document_loading();
    // The badge document has loaded (ok) or failed to; waiting requests are shown or fail, and what stays
    // up is drawn again.
    void document_loaded(bool ok);

    std::uint64_t generation() const { return generation_.load(); }

  private:
    enum class Document { loading, loaded, failed };
    // The badge from a request until its fade-out has ended.
    enum class Badge { hidden, shown, fading };

    std::optional<std::string> show_now(bool muted);
    std::optional<std::string> show_badge(OverlayWindow& window, bool muted);
    void fade_out(std::uint64_t generation);
    void start_fade(std::uint64_t generation);
    void hide(std::uint64_t generation);
    std::optional<std::string> follow_muted_badge();
    void draw_speakers();
    void reshape(OverlayWindow& window, bool badge);
    void show_what_is_drawn();

    MuteOverlayHooks hooks_;
    std::atomic<std::uint64_t> generation_{0};
    Document document_ = Document::loading;
    // While the document loads only the newest state matters: one show answers every waiting request.
    std::optional<bool> waiting_muted_;
    std::vector<ShowAnswer> waiting_answers_;

    Badge badge_ = Badge::hidden;
    // A flash's fade-out is still to come.
    bool flash_pending_ = false;
    std::optional<bool> drawn_muted_;
    bool window_shown_ = false;
    OverlayState wanted_;
    std::vector<std::string> drawn_speakers_;
    // Each list sent to the document; only the newest one's answer reshapes the window.
    std::uint64_t speakers_asked_ = 0;
    std::vector<int> speaker_widths_;
    // The window's shape as made: the badge's circle alone.
    OverlayShape shape_;
};

}  // namespace veriv::overlay
