/*
 * Takes each request through show, badge script, fade-out and hide, handing the two later steps to
 * the after hook. A request that finds a window takes a new generation number, and a delayed step
 * acts only while its number is the newest, so outdated steps lapse without being cancelled.
 */
#include "overlay/mute_overlay.h"

#include <utility>

namespace veriv::overlay {

MuteOverlay::MuteOverlay(MuteOverlayHooks hooks) : hooks_(std::move(hooks)) {}

std::optional<std::string> MuteOverlay::show_mute_overlay(bool muted) {
    OverlayWindow* window = hooks_.find_window();
    if (!window) {
        return "Overlay window not found";
    }
    const std::uint64_t generation = ++generation_;
    if (auto error = window->show()) {
        return error;
    }
    if (auto error = window->evaluate(muted ? "window.showOverlay(true)" : "window.showOverlay(false)")) {
        return error;
    }
    // The task captures this, so the object must outlive its pending tasks.
    hooks_.after(kBadgeVisibleFor, [this, generation] { fade_out(generation); });
    return std::nullopt;
}

void MuteOverlay::fade_out(std::uint64_t generation) {
    // A newer request owns the window and its own hide.
    if (generation_.load() != generation) {
        return;
    }
    OverlayWindow* window = hooks_.find_window();
    if (!window) {
        return;
    }
    window->evaluate("window.hideOverlay()");  // a failure only skips the fade
    hooks_.after(kFadeOutPause, [this, generation] { hide(generation); });
}

void MuteOverlay::hide(std::uint64_t generation) {
    if (generation_.load() != generation) {
        return;
    }
    if (OverlayWindow* window = hooks_.find_window()) {
        window->hide();
    }
}

}  // namespace veriv::overlay
