#include <QtGlobal>

#include "app/screen_choice.h"
#include "log/diagnostics.h"

namespace veriv::app {

void offer_screen_choice(QWebEnginePage*, QWidget*) {
    log::host_line(
        std::string("[App] Qt ") + qVersion() +
        ": screen sharing takes the first screen; choosing a screen or window needs Qt 6.8 or later");
}

}  // namespace veriv::app
