/*
 * Decides whether an address may be passed on, by its scheme and its rough shape. The checks run
 * from the raw text to the scheme list to what must follow the colon, and the address itself is
 * never changed.
 */
#include "commands/facilities/opener_scope.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "config/permissions.h"

namespace veriv::commands::facilities {

bool opener_allows(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    // Control characters and spaces never belong in an address handed to another program.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
        return false;
    }
    std::string scheme(url.substr(0, colon));
    // Schemes ignore case, so "HTTPS" is looked up as "https".
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool known = std::find(config::kOpenerSchemes.begin(), config::kOpenerSchemes.end(), scheme) !=
                       config::kOpenerSchemes.end();
    if (!known) {
        return false;
    }
    // A web address needs a host.
    if (scheme == "http" || scheme == "https") {
        return url.substr(colon + 1).starts_with("//") && url.size() > colon + 3;
    }
    return url.size() > colon + 1;
}

}  // namespace veriv::commands::facilities
