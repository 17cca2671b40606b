#pragma once

#include <string>
#include <string_view>

namespace veriv::log {

// The line with every secret it may carry replaced by "[redacted]": the word after "Bearer", the value
// after a name holding "token", "password", "passphrase", "secret" or "hardware_id" (in any spelling) or
// ending in "authorization" (name=value, name: value, "name":"value" also with escaped quotes, a URL's
// query; a password's unquoted value may be several words; of "Authorization: Basic …" the scheme stays),
// and anything shaped like a JSON web token (three base64url parts starting with "eyJ"). The rest is kept
// as it is.
std::string without_secrets(std::string_view line);

}  // namespace veriv::log
