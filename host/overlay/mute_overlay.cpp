#include "overlay/mute_overlay.h"

#include <utility>

namespace veriv::overlay {
namespace {

constexpr const char* kWindowNotFound = "Overlay window not found";
constexpr const char* kDocumentFailed = "Overlay document failed to load";

}  // namespace

MuteOverlay::MuteOverlay(MuteOverlayHooks hooks) : hooks_(std::move(hooks)) {}

void MuteOverlay::show_mute_overlay(bool muted, ShowAnswer answer) {
    if (hooks_.find_window() == nullptr) {
        answer(kWindowNotFound);
        return;
    }
    if (document_ == Document::loading) {
        waiting_muted_ = muted;
        waiting_answers_.push_back(std::move(answer));
        return;
    }
    answer(document_ == Document::loaded ? show_now(muted) : kDocumentFailed);
}

void MuteOverlay::document_loading() {
    document_ = Document::loading;
}

void MuteOverlay::document_loaded(bool ok) {
    document_ = ok ? Document::loaded : Document::failed;
    if (!waiting_muted_) {
        return;
    }
    const bool muted = *waiting_muted_;
    waiting_muted_.reset();
    auto answers = std::exchange(waiting_answers_, {});
    const std::optional<std::string> error = ok ? show_now(muted) : kDocumentFailed;
    for (auto& answer : answers) {
        answer(error);
    }
}

std::optional<std::string> MuteOverlay::show_now(bool muted) {
    OverlayWindow* window = hooks_.find_window();
    if (!window) {
        return kWindowNotFound;
    }
    const std::uint64_t generation = ++generation_;
    if (auto error = window->show()) {
        return error;
    }
    if (auto error = window->evaluate(muted ? "window.showOverlay(true)" : "window.showOverlay(false)")) {
        return error;
    }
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
