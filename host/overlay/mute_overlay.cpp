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

std::optional<std::string> MuteOverlay::set_state(OverlayState state) {
    if (hooks_.find_window() == nullptr) {
        return kWindowNotFound;
    }
    if (state.speakers.size() > static_cast<std::size_t>(kMaxSpeakers)) {
        state.speakers.resize(kMaxSpeakers);
    }
    const bool badge_changed = state.muted_badge != wanted_.muted_badge;
    wanted_ = std::move(state);
    if (document_ != Document::loaded) {
        return std::nullopt;
    }
    std::optional<std::string> error;
    if (badge_changed) {
        error = follow_muted_badge();
    }
    if (wanted_.speakers != drawn_speakers_) {
        draw_speakers();
    }
    return error;
}

void MuteOverlay::document_loading() {
    document_ = Document::loading;
    // The new document has drawn nothing, and an answer of the old one says nothing about it.
    drawn_muted_.reset();
    drawn_speakers_.clear();
    ++speakers_asked_;
}

void MuteOverlay::document_loaded(bool ok) {
    document_ = ok ? Document::loaded : Document::failed;
    if (waiting_muted_) {
        const bool muted = *waiting_muted_;
        waiting_muted_.reset();
        auto answers = std::exchange(waiting_answers_, {});
        const std::optional<std::string> error = ok ? show_now(muted) : kDocumentFailed;
        for (auto& answer : answers) {
            answer(error);
        }
    }
    if (!ok) {
        return;
    }
    // What stays up is drawn again in the new document, and rows it does not have are taken away.
    if (wanted_.muted_badge) {
        follow_muted_badge();
    }
    if (!wanted_.speakers.empty() || !speaker_widths_.empty()) {
        draw_speakers();
    }
}

std::optional<std::string> MuteOverlay::show_now(bool muted) {
    OverlayWindow* window = hooks_.find_window();
    if (!window) {
        return kWindowNotFound;
    }
    const std::uint64_t generation = ++generation_;
    if (auto error = show_badge(*window, muted)) {
        return error;
    }
    flash_pending_ = true;
    hooks_.after(kBadgeVisibleFor, [this, generation] { fade_out(generation); });
    return std::nullopt;
}

std::optional<std::string> MuteOverlay::show_badge(OverlayWindow& window, bool muted) {
    reshape(window, true);
    if (auto error = window.show()) {
        return error;
    }
    window_shown_ = true;
    if (auto error = window.evaluate(muted ? "window.showOverlay(true)" : "window.showOverlay(false)")) {
        return error;
    }
    badge_ = Badge::shown;
    drawn_muted_ = muted;
    return std::nullopt;
}

void MuteOverlay::fade_out(std::uint64_t generation) {
    // A newer request owns the window and its own hide.
    if (generation_.load() != generation) {
        return;
    }
    flash_pending_ = false;
    if (wanted_.muted_badge) {
        // The flash ends in the badge that stays: the muted one.
        OverlayWindow* window = hooks_.find_window();
        if (window && drawn_muted_ != true) {
            show_badge(*window, true);
        }
        return;
    }
    start_fade(generation);
}

void MuteOverlay::start_fade(std::uint64_t generation) {
    OverlayWindow* window = hooks_.find_window();
    if (!window) {
        return;
    }
    window->evaluate("window.hideOverlay()");  // a failure only skips the fade
    badge_ = Badge::fading;
    hooks_.after(kFadeOutPause, [this, generation] { hide(generation); });
}

void MuteOverlay::hide(std::uint64_t generation) {
    if (generation_.load() != generation) {
        return;
    }
    badge_ = Badge::hidden;
    show_what_is_drawn();
}

std::optional<std::string> MuteOverlay::follow_muted_badge() {
    OverlayWindow* window = hooks_.find_window();
    if (!window) {
        return kWindowNotFound;
    }
    if (wanted_.muted_badge) {
        // From now on it stays: no earlier flash's fade-out may take it down.
        ++generation_;
        flash_pending_ = false;
        return show_badge(*window, true);
    }
    // A flash under way ends in its own time; a badge that stayed fades out now.
    if (!flash_pending_ && badge_ == Badge::shown) {
        start_fade(++generation_);
    }
    return std::nullopt;
}

void MuteOverlay::draw_speakers() {
    OverlayWindow* window = hooks_.find_window();
    if (!window) {
        return;
    }
    drawn_speakers_ = wanted_.speakers;
    const std::uint64_t asked = ++speakers_asked_;
    const std::size_t count = drawn_speakers_.size();
    window->ask(speakers_script(drawn_speakers_), [this, asked, count](std::string answer) {
        // A newer list is on its way, or the document that drew this one is gone.
        if (asked != speakers_asked_) {
            return;
        }
        // An answer that cannot be read leaves no rows for the window to show.
        speaker_widths_ = read_speaker_widths(answer, count).value_or(std::vector<int>{});
        show_what_is_drawn();
    });
}

void MuteOverlay::reshape(OverlayWindow& window, bool badge) {
    OverlayShape shape{badge, speaker_widths_};
    if (shape == shape_) {
        return;
    }
    window.set_shape(shape);
    shape_ = std::move(shape);
}

void MuteOverlay::show_what_is_drawn() {
    OverlayWindow* window = hooks_.find_window();
    if (!window) {
        return;
    }
    if (badge_ == Badge::hidden && speaker_widths_.empty()) {
        if (window_shown_) {
            window->hide();
            window_shown_ = false;
        }
        return;
    }
    reshape(*window, badge_ != Badge::hidden);
    if (!window_shown_) {
        window->show();
        window_shown_ = true;
    }
}

}  // namespace veriv::overlay
