#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/close_rule.h"
#include "app/host_module.h"
#include "app/ui_queue.h"
#include "commands/dispatcher.h"
#include "commands/event_hub.h"
#include "commands/facilities/global_shortcuts.h"

class QWebEngineProfile;
class QWebEnginePage;

namespace veriv::app {

class Bridge;
class PageRecovery;
class HostWindow;
class SingleInstance;
class Tray;

// The running host: facilities, dispatcher, windows, tray, close rule and single instance.
class HostShell : public QObject, public HostModuleContext {
    Q_OBJECT

  public:
    HostShell();
    ~HostShell() override;

    // Runs the start sequence and the event loop; answers the exit status.
    int run(const QStringList& arguments);

    // HostModuleContext
    commands::CommandRegistry& commands() override { return registry_; }
    bool post(std::function<void()> work) override { return ui_queue_.post(std::move(work)); }
    bool after(std::chrono::milliseconds delay, std::function<void()> work) override {
        return ui_queue_.after(delay, std::move(work));
    }
    bool emit_to_all(const std::string& event, const nlohmann::json& payload) override;
    QWebEnginePage* create_page(const std::string& window_label, QObject* parent) override;
    QUrl document_url(std::string_view path) const override;
    void add_window(const std::string& label, QWidget* window) override;
    void add_setup_step(std::function<void()> step) override;
    void add_shutdown_step(std::function<void()> step) override;
    void add_document_end_step(std::function<void(const std::string& window_label)> step) override;

  private:
    // post() as a function, for the parts that take the route to the UI thread as one.
    std::function<bool(std::function<void()>)> post_route();
    void register_facilities();
    void deliver(const std::vector<commands::EventHub::Delivery>& deliveries);
    // A window's document ended: its listeners, shortcuts and the modules' state for it go.
    void forget_document(const std::string& window_label);
    // A page stopped reloading after ending too often: the player is asked to restart it.
    void on_page_stopped();
    void build_main_window(bool show);
    // The main window's first show, as its window entry asks.
    void show_main_at_start();
    void setup();
    void show_main(bool restore);
    // Ends the event loop with `status`; from here on events and posts from other threads are dropped.
    void exit_application(int status);
    void shut_down();
    // Lets every page leave its document, so its unload notices reach the network before the exit.
    void unload_documents();
    CloseAction main_close_action();
    // Whether the tray icon sits in a notification area right now.
    bool tray_available() const;
    QWidget* window(const std::string& label) const;

    std::atomic<bool> minimize_to_tray_{true};
    commands::CommandRegistry registry_;
    commands::PermissionSet permissions_;
    commands::Dispatcher dispatcher_{registry_, permissions_};
    commands::EventHub events_;
    UiQueue ui_queue_;
    // The grabber outlives the shortcuts, which release their grabs when they go.
    std::unique_ptr<commands::facilities::ShortcutGrabber> shortcut_grabber_;
    std::unique_ptr<commands::facilities::GlobalShortcuts> shortcuts_;
    std::vector<std::function<void()>> setup_steps_;
    std::vector<std::function<void()>> shutdown_steps_;
    std::vector<std::function<void(const std::string&)>> on_new_document_;

    QWebEngineProfile* profile_ = nullptr;
    SingleInstance* instance_ = nullptr;
    Tray* tray_ = nullptr;
    HostWindow* main_window_ = nullptr;
    std::map<std::string, QPointer<Bridge>> bridges_;
    std::map<std::string, QPointer<QWidget>> windows_;
    std::vector<QPointer<QWebEnginePage>> pages_;
    std::vector<QPointer<PageRecovery>> recoveries_;
    QPointer<QWidget> crash_message_;
};

}  // namespace veriv::app
