/*
 * Joins the caller's flags and the host's fixed ones with one space: null or "" gives the host's
 * flags alone, "--a" gives "--a --disable-background-timer-throttling" and the rest.
 */
#include "app/chromium_flags.h"

namespace veriv::app {

std::string chromium_flags(const char* from_environment) {
    static constexpr const char* kHostFlags =
        "--disable-background-timer-throttling --disable-renderer-backgrounding "
        "--disable-backgrounding-occluded-windows --autoplay-policy=no-user-gesture-required";
    std::string flags = from_environment == nullptr ? "" : from_environment;
    if (!flags.empty()) {
        flags += ' ';
    }
    return flags + kHostFlags;
}

}  // namespace veriv::app
