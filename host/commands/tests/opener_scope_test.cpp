/*
 * Pins which addresses opener_allows accepts, using one table of URLs and expected answers.
 */
#include "commands/facilities/opener_scope.h"

#include <gtest/gtest.h>

namespace veriv::commands::facilities {
namespace {

TEST(OpenerScope, AllowsOnlyMailtoTelHttpAndHttps) {
    // An accepted scheme is not enough: http and https need "//" and something after it, and
    // mailto and tel need a non-empty rest. The scheme matches in any letter case, while a space
    // or line feed refuses the whole address.
    const std::vector<std::pair<const char*, bool>> cases{
        {"https://example.org/path?q=1", true},
        {"http://192.168.1.10:3003/", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:club@example.org", true},
        {"tel:+79990000000", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"veriv://app/index.html", false},
        {"smb://server/share", false},
        {"http:relative", false},
        {"https://", false},
        {"mailto:", false},
        {"no-scheme", false},
        {":nothing", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
    };
    for (const auto& [url, allowed] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(opener_allows(url), allowed);
    }
}

}  // namespace
}  // namespace veriv::commands::facilities
