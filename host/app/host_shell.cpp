#include "app/host_shell.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "app/app_page.h"
#include "app/bridge.h"
#include "app/bridge_scripts.h"
#include "app/document_scheme_handler.h"
#include "app/documents.h"
#include "app/full_screen.h"
#include "app/host_window.h"
#include "app/page_recovery.h"
#include "app/paths/platform_paths.h"
#include "app/qt_text.h"
#include "app/scheme.h"
#include "app/screen_choice.h"
#include "app/single_instance.h"
#include "app/start_rule.h"
#include "app/tray.h"
#include "commands/facilities/autostart.h"
#include "commands/facilities/basic_facilities.h"
#include "commands/facilities/event_facility.h"
#include "commands/facilities/fs_facility.h"
#include "commands/facilities/qt_facilities.h"
#include "commands/own_commands.h"
#include "commands/qt_background.h"
#include "config/permissions.h"
#include "config/window_config.h"
#include "log/diagnostics.h"
#include "settings/settings_file.h"
#include "text/utf8.h"

namespace veriv::app {

namespace {

const QColor kDarkBackground(0x1e, 0x1f, 0x22);

// The running program's path in the platform's own form, as UTF-8.
std::string executable_path() {
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
}

// The settings file of this program, resolved afresh at every call.
std::optional<std::string> own_settings_file_path() {
    return settings_file_path(executable_path());
}

std::optional<std::string> open_with_system(const std::string& url) {
    // Strict parsing makes a malformed address an invalid URL instead of a repaired one. The
    // return value is the error text; nothing means success.
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode))) {
        return "Failed to open " + url + " with the system's handler";
    }
    return std::nullopt;
}

}  // namespace

HostShell::HostShell() : permissions_(config::permission_set()) {}

HostShell::~HostShell() {
    ui_queue_.close();
}

int HostShell::run(const QStringList& arguments) {
    try {
        // 1. Facilities, in start order; the single-instance check hands over to a running copy.
        register_facilities();
        instance_ = new SingleInstance(this);
        QString problem;
        if (instance_->claim(QDir::currentPath(), arguments, problem) ==
            SingleInstance::Outcome::handed_over) {
            return 0;
        }
        // This copy serves: its lines so far and from now on go to the log file too.
        if (const auto error = log::diagnostics().open_file(log_folder())) {
            log::host_line("[Log] Running without a log file: " + *error);
        }
        if (!problem.isEmpty()) {
            log::host_line("[Instance] Running without the single-instance socket: " + problem.toStdString());
        }
        connect(instance_, &SingleInstance::handed_over, this, [this] { show_main(true); });

        // 2. Own commands and the modules' commands and setup steps.
        commands::register_own_commands(registry_,
                                        {&minimize_to_tray_, own_settings_file_path, machine_queries(),
                                         open_with_system, [this] { return tray_available(); }},
                                        commands::qt_background(post_route()));
        register_host_modules(*this);

        // 3. The application: documents, the main window, then setup. A start from the login entry shows the
        // window only once setup has found no notification area to hide it in.
        std::vector<std::string> argument_list;
        for (const auto& argument : arguments) {
            argument_list.push_back(argument.toStdString());
        }
        const bool login_start = is_login_start(argument_list);
        build_main_window(!login_start);
        setup();
        if (starts_hidden(login_start, tray_available())) {
            log::host_line("[Tray] Started from the login entry: the window waits in the tray");
        } else if (login_start) {
            show_main_at_start();
        }
    } catch (const std::exception& error) {
        log::host_line(std::string("[Startup] Start-up failed: ") + error.what(), log::Stream::error);
        return 101;
    }
    // 4. The event loop.
    const int status = QApplication::exec();
    shut_down();
    return status;
}

void HostShell::shut_down() {
    ui_queue_.close();
    if (tray_ != nullptr) {
        tray_->hide();
    }
    // Worker threads end before anything they call into: the modules' threads, then the shortcut grabber's.
    for (const auto& step : shutdown_steps_) {
        step();
    }
    shortcut_grabber_->stop();
    // Page processes that end with the program are no crash to recover from.
    for (auto& recovery : recoveries_) {
        delete recovery.data();
    }
    unload_documents();
    // Pages go before the profile they live on: the windows first (with their views), then any page left.
    for (auto& [label, widget] : windows_) {
        delete widget.data();
    }
    main_window_ = nullptr;
    for (auto& page : pages_) {
        delete page.data();
    }
    // Background work ends before the queue it answers through goes away with this object.
    QThreadPool::globalInstance()->waitForDone();
}

void HostShell::unload_documents() {
    // The client signs out on unload with beacons; the engine drops requests still queued when the process
    // ends, so each page leaves its document (which runs its unload handlers) and the loop turns a moment
    // longer for what they sent. Bounded, so a page that hangs cannot hold the exit.
    constexpr int kSendMs = 300;
    constexpr int kLimitMs = 2000;
    for (auto& [label, widget] : windows_) {
        if (widget != nullptr) {
            widget->hide();
        }
    }
    QEventLoop loop;
    int leaving = 0;
    for (auto& page : pages_) {
        if (page == nullptr) {
            continue;
        }
        ++leaving;
        connect(page.data(), &QWebEnginePage::loadFinished, &loop, [&loop, &leaving] {
            if (--leaving == 0) {
                QTimer::singleShot(kSendMs, &loop, &QEventLoop::quit);
            }
        });
        page->setUrl(QUrl(QStringLiteral("about:blank")));
    }
    if (leaving > 0) {
        QTimer::singleShot(kLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void HostShell::register_facilities() {
    namespace f = commands::facilities;
    f::register_opener_facility(registry_, open_with_system);
    shortcut_grabber_ = f::platform_shortcut_grabber([this](const f::Accelerator& accelerator, bool pressed) {
        // From the grabber's thread to the UI thread, in order.
        post([this, accelerator, pressed] { shortcuts_->on_key(accelerator, pressed); });
    });
    shortcuts_ = std::make_unique<f::GlobalShortcuts>(
        *shortcut_grabber_,
        [this](const std::string& label, std::uint64_t callback, const nlohmann::json& message) {
            deliver({{label, callback, message}});
        });
    shortcuts_->register_facility(registry_);
    on_new_document_.push_back([this](const std::string& label) { shortcuts_->forget_window(label); });
    f::register_process_facility(
        registry_, [this](int code) { exit_application(code); },
        [this] {
            // The new copy must not hand over to this one.
            delete instance_;
            instance_ = nullptr;
            QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                    QCoreApplication::arguments().mid(1));
            exit_application(0);
        });
    f::register_autostart_facility(registry_, f::platform_login_entry(executable_path()));
    f::register_fs_facility(
        registry_, {app_data_folder(), {config::kFileScopeFolders.begin(), config::kFileScopeFolders.end()}},
        commands::qt_background(post_route()));
    f::register_system_provisioning(registry_, system_provisioning_files,
                                    commands::qt_background(post_route()));
    f::register_os_facility(registry_);
    f::register_event_facility(registry_, events_, [this](const auto& deliveries) { deliver(deliveries); });
    f::register_window_facility(registry_, {[this](const std::string& label) { return window(label); },
                                            [this] {
                                                std::vector<std::string> labels;
                                                for (const auto& [label, widget] : windows_) {
                                                    if (widget != nullptr) {
                                                        labels.push_back(label);
                                                    }
                                                }
                                                return labels;
                                            }});
    f::register_app_facility(registry_, qVersion());
}

void HostShell::build_main_window(bool show) {
    if (find_document(generated::client_documents(), "/index.html") == nullptr) {
        throw std::runtime_error("the embedded documents hold no index.html");
    }
    profile_ = new QWebEngineProfile(QStringLiteral("veriv"), this);
    profile_->setPersistentStoragePath(
        QString::fromStdString(text::path_to_utf8(app_data_folder() / "webview")));
    profile_->installUrlSchemeHandler(
        kScheme.toLatin1(),
        new DocumentSchemeHandler(generated::client_documents(), this, bridge_script_maker()));

    const auto& config = config::kMainWindow;
    auto* page = create_page(std::string(config.label), nullptr);
    main_window_ = new HostWindow(
        std::string(config.label), page, [this] { return main_close_action(); },
        [this] { exit_application(0); });
    main_window_->setAttribute(Qt::WA_DeleteOnClose, false);
    main_window_->setWindowTitle(qt_text(config.title));
    main_window_->resize(config.width, config.height);
    main_window_->setMinimumSize(config.min_width, config.min_height);
    main_window_->setAcceptDrops(config.drag_drop);
    if (const auto* screen = QGuiApplication::primaryScreen(); screen != nullptr && config.centered) {
        auto frame = main_window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        main_window_->move(frame.topLeft());
    }
    add_window(std::string(config.label), main_window_);
    allow_full_screen(main_window_, page);
    // Screen sharing captures from this document only; the overlay's never does.
    page->settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
    offer_screen_choice(page, main_window_);
    page->load(document_url(config.document));
    if (show) {
        show_main_at_start();
    }
}

void HostShell::show_main_at_start() {
    const auto& config = config::kMainWindow;
    if (config.visible) {
        main_window_->show();
    }
    if (config.focused) {
        main_window_->show_and_focus(false);
    }
}

void HostShell::setup() {
    ui_queue_.open({[this](UiQueue::Work work) {
                        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
                    },
                    [this](std::chrono::milliseconds delay, UiQueue::Work work) {
                        if (QThread::currentThread() == thread()) {
                            QTimer::singleShot(delay, this, std::move(work));
                            return;
                        }
                        // A timer belongs to the thread that starts it: this one is started on the UI thread.
                        QMetaObject::invokeMethod(
                            this,
                            [this, delay, work = std::move(work)]() mutable {
                                QTimer::singleShot(delay, this, std::move(work));
                            },
                            Qt::QueuedConnection);
                    }});
    for (const auto& step : setup_steps_) {
        step();
    }
    if (const auto path = own_settings_file_path()) {
        minimize_to_tray_.store(settings::load_minimize_to_tray(*path));
    }
    tray_ = new Tray([this] { show_main(false); }, [this] { exit_application(0); }, this);
    tray_->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        log::host_line(
            "[Tray] No notification area: running without a tray icon; closing the main window ends the "
            "program");
    }
}

// A second copy handing over passes true and the tray passes false; the flag goes to the window
// unchanged.
void HostShell::show_main(bool restore) {
    if (main_window_ != nullptr) {
        main_window_->show_and_focus(restore);
    }
}

void HostShell::exit_application(int status) {
    ui_queue_.close();
    if (tray_ != nullptr) {
        tray_->hide();
    }
    QCoreApplication::exit(status);
}

CloseAction HostShell::main_close_action() {
    return close_action(minimize_to_tray_.load(), tray_available(), true);
}

bool HostShell::tray_available() const {
    return tray_ != nullptr && tray_->available();
}

QWidget* HostShell::window(const std::string& label) const {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.data();
}

// Runs on the UI thread, since it uses the bridge map and page objects. Deliveries for an unknown
// label or a destroyed page are skipped and the rest still go out.
void HostShell::deliver(const std::vector<commands::EventHub::Delivery>& deliveries) {
    for (const auto& delivery : deliveries) {
        const auto it = bridges_.find(delivery.window_label);
        if (it != bridges_.end() && it->second != nullptr) {
            it->second->deliver(delivery.callback_id, delivery.message);
        }
    }
}

bool HostShell::emit_to_all(const std::string& event, const nlohmann::json& payload) {
    return post([this, event, payload] { deliver(events_.deliveries(event, payload)); });
}

QWebEnginePage* HostShell::create_page(const std::string& window_label, QObject* parent) {
    auto* page = new AppPage(profile_, parent);
    page->setBackgroundColor(kDarkBackground);
    // The club server is plain HTTP/WS on the LAN while the documents are a secure context.
    page->settings()->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, true);
    page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

    const auto forget = [this](const std::string& label) { forget_document(label); };
    auto* bridge = new Bridge(window_label, page, dispatcher_, forget, post_route());
    recoveries_.emplace_back(new PageRecovery(
        window_label, page, forget, [this] { on_page_stopped(); }, post_route()));
    // The channel and the host object stay in an isolated world; the document's bridge script reaches them
    // through the relay there.
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("host"), bridge);
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);

    const QString relay = relay_script();
    QWebEngineScript script;
    script.setName(QStringLiteral("veriv-relay"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(relay);
    page->scripts().insert(script);
    // The engine does not always give a document the page's scripts: after several render processes ended
    // together, one page's frame gets none at all, and keeps getting none. Its document still asks for its
    // bridge script (the interceptor tells when) and finishes loading; the relay is set up from here then.
    QPointer<QWebEnginePage> guarded(page);
    const auto ensure_relay = [guarded, relay, window_label](const char* when) {
        if (guarded == nullptr) {
            return;
        }
        guarded->runJavaScript(relay, QWebEngineScript::ApplicationWorld,
                               [window_label, when](const QVariant& installed) {
                                   if (installed.toBool()) {
                                       log::host_line("[App] The document of window " + window_label +
                                                      " started without the page's scripts; its bridge was "
                                                      "set up " +
                                                      when);
                                   }
                               });
    };
    page->setUrlRequestInterceptor(new BridgeScriptInterceptor(
        window_label, [ensure_relay] { ensure_relay("when it asked for its bridge script"); }, post_route(),
        page));
    connect(page, &QWebEnginePage::loadFinished, page, [ensure_relay](bool ok) {
        if (ok) {
            ensure_relay("once it had loaded");
        }
    });

    bridges_[window_label] = bridge;
    pages_.emplace_back(page);
    return page;
}

std::function<bool(std::function<void()>)> HostShell::post_route() {
    return [this](std::function<void()> work) { return post(std::move(work)); };
}

QUrl HostShell::document_url(std::string_view path) const {
    return app_document_url(path);
}

void HostShell::add_window(const std::string& label, QWidget* window) {
    // A window registered here is deleted by shut_down(), so its creator must not keep using it
    // after the event loop ends.
    windows_[label] = window;
}

void HostShell::add_setup_step(std::function<void()> step) {
    // Steps count only if added before setup() walks the list, which it does once.
    setup_steps_.push_back(std::move(step));
}

void HostShell::add_shutdown_step(std::function<void()> step) {
    shutdown_steps_.push_back(std::move(step));
}

void HostShell::add_document_end_step(std::function<void(const std::string& window_label)> step) {
    on_new_document_.push_back(std::move(step));
}

void HostShell::forget_document(const std::string& window_label) {
    // The old document's callbacks are gone with it.
    events_.forget_window(window_label);
    for (const auto& hook : on_new_document_) {
        hook(window_label);
    }
}

void HostShell::on_page_stopped() {
    if (crash_message_ != nullptr) {
        return;
    }
    crash_message_ = show_crash_message(main_window_, [this] {
        for (auto& recovery : recoveries_) {
            if (recovery != nullptr && recovery->stopped()) {
                recovery->restart();
            }
        }
    });
}

}  // namespace veriv::app
