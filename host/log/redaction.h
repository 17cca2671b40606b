#pragma once

#include <string>
#include <string_view>

namespace veriv::log {

// The line with every secret it may carry replaced by "[redacted]": the word after "Bearer", the value
// after a name holding "token", "password" or "secret" or named "authorization" (name=value, name: value,
// "name":"value", a URL's query), and anything shaped like a JSON web token (three base64url parts
// starting with "eyJ"). The rest is kept as it is.
std::string without_secrets(std::string_view line);

}  // namespace veriv::log
