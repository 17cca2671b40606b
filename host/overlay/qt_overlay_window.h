#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWebEnginePage>
#include <QWidget>

#include "overlay/mute_overlay.h"

namespace veriv::app {
class HostModuleContext;
}

namespace veriv::overlay {

// The overlay window "mute-overlay" as the show and hide logic uses it. Window operations run on the UI
// thread; once Qt has destroyed the window they fail or do nothing.
class QtOverlayWindow : public OverlayWindow {
  public:
    QtOverlayWindow(QWidget* window, QWebEnginePage* page) : window_(window), page_(page) {}

    std::optional<std::string> show() override;
    std::optional<std::string> evaluate(std::string_view script) override;
    void ask(std::string_view script, std::function<void(std::string value)> answer) override;
    void set_shape(const OverlayShape& shape) override;
    void hide() override;

  private:
    QPointer<QWidget> window_;
    QPointer<QWebEnginePage> page_;
};

// What the badge document's loading tells the show logic.
struct OverlayDocumentHooks {
    std::function<void()> loading;
    std::function<void(bool ok)> loaded;
};

// Builds the hidden, click-through, never-focused round badge window at (20, 20) of the primary screen
// showing overlay.html, kept above the windows mapped after it. Throws std::runtime_error when it cannot.
std::unique_ptr<QtOverlayWindow> create_overlay_window(app::HostModuleContext& context,
                                                       OverlayDocumentHooks document);

}  // namespace veriv::overlay
