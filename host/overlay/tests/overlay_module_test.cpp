// The overlay module when its window cannot be made: the failure is one line, start-up goes on, and
// show_mute_overlay answers that there is no window.
#include "overlay/overlay_module.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QUrl>

#include "app/host_module.h"
#include "commands/dispatcher.h"

namespace veriv::overlay {
namespace {

// A context whose web profile gives no page, which is how the shell fails when the bridge script a page
// needs is missing.
class NoPageContext : public app::HostModuleContext {
  public:
    commands::CommandRegistry& commands() override { return registry; }
    // The work is queued and not run in place, so it needs a turn of the event loop before its
    // effect can be seen.
    bool post(std::function<void()> work) override {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        return true;
    }
    // No delayed task is ever accepted or run here; the test gets by without timers.
    bool after(std::chrono::milliseconds, std::function<void()>) override { return false; }
    bool emit_to_all(const std::string&, const nlohmann::json&) override { return false; }
    // Throws while the window is being built, before it is added to the context, which is why no
    // label may be recorded below.
    QWebEnginePage* create_page(const std::string&, QObject*) override {
        throw std::runtime_error("the embedded bridge script is missing");
    }
    QUrl document_url(std::string_view) const override { return {}; }
    void add_window(const std::string& label, QWidget*) override { windows.push_back(label); }
    // Steps are only collected, so the test itself decides when setup runs and can capture what it
    // prints.
    void add_setup_step(std::function<void()> step) override { setup_steps.push_back(std::move(step)); }
    void add_document_end_step(std::function<void(const std::string&)>) override {}
    void add_shutdown_step(std::function<void()>) override {}

    commands::CommandRegistry registry;
    std::vector<std::function<void()>> setup_steps;
    std::vector<std::string> windows;
};

TEST(OverlayModule, AWindowThatCannotBeMadeIsOneLineAndStartUpGoesOn) {
    // Has to be set before the application is constructed, as Qt picks its platform plugin there;
    // offscreen lets the test run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // locals declared before it.
    int argc = 1;
    char name[] = "overlay_module_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    NoPageContext context;
    register_overlay_module(context);
    // Registration alone builds no window. An assertion that stops the test is used because
    // front() below needs an element.
    ASSERT_EQ(context.setup_steps.size(), 1u);
    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW(context.setup_steps.front()());
    // Hands buffered text over to the captured stream before it is read.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[Overlay] Failed to create overlay window: the embedded bridge script is missing\n");
    EXPECT_TRUE(context.windows.empty()) << "no window is known under the overlay's label";

    commands::PermissionSet permissions;
    // Uses the registry that registration filled, so the command is found even though the window
    // failed.
    commands::Dispatcher dispatcher(context.registry, permissions);
    std::optional<commands::CommandResult> answer;
    dispatcher.dispatch("show_mute_overlay", {{"muted", true}}, {"main"},
                        [&answer](commands::CommandResult result) { answer = std::move(result); });
    // Runs the work that post has queued; the answer is looked at only after that.
    QCoreApplication::processEvents();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    // A failed result carries its error text as the value.
    EXPECT_EQ(answer->value, "Overlay window not found");
}

}  // namespace
}  // namespace veriv::overlay
