#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command_registry.h"

class QObject;
class QWebEnginePage;
class QWidget;
class QString;
class QUrl;

namespace veriv::app {

// What a host module gets at start-up (see host/README.md). Registration runs on the UI thread before the
// main window is built; a module keeps the context pointer for later use (it lives as long as the process).
class HostModuleContext {
  public:
    virtual ~HostModuleContext() = default;

    // Own commands and facilities. Add commands here during registration only.
    virtual commands::CommandRegistry& commands() = 0;

    // The one route to the UI thread, safe from any thread: runs `work` there after the work posted before
    // it. Answers false when the work was dropped: the application is not running yet, or is ending.
    virtual bool post(std::function<void()> work) = 0;
    // Runs `work` once on the UI thread, `delay` from now; answers as post() does.
    virtual bool after(std::chrono::milliseconds delay, std::function<void()> work) = 0;

    // Emits an event to the listeners of every window. Safe from any thread; delivered on the UI thread in
    // the order of emission (through post()). Answers false when the event was dropped.
    virtual bool emit_to_all(const std::string& event, const nlohmann::json& payload) = 0;

    // A page on the application's web profile with the bridge installed for `window_label`; facility
    // commands from it are refused unless the permission set grants them to that label. UI thread only.
    virtual QWebEnginePage* create_page(const std::string& window_label, QObject* parent) = 0;

    // The URL of an embedded document, e.g. document_url("overlay.html").
    virtual QUrl document_url(std::string_view path) const = 0;

    // Makes a window known to the window facility under its label. UI thread only.
    virtual void add_window(const std::string& label, QWidget* window) = 0;

    // Runs `step` during setup, after the application handle is stored and before the settings file is
    // read (where the overlay window is created). Steps run in registration order.
    virtual void add_setup_step(std::function<void()> step) = 0;

    // Runs `step` on the UI thread when a window's document ends: a new document took its place, or the
    // page's process ended. The step gets the window's label; the window's listeners and shortcuts are gone
    // by then.
    virtual void add_document_end_step(std::function<void(const std::string& window_label)> step) = 0;

    // Runs `step` on the UI thread once the event loop has ended, before the windows and this context go
    // away: where a module stops and joins its threads. Steps run in registration order.
    virtual void add_shutdown_step(std::function<void()> step) = 0;
};

// Calls the registration function of every module linked into the executable (host_modules.cpp).
void register_host_modules(HostModuleContext& context);

}  // namespace veriv::app
