// The key names both halves of the program must agree on (tests/key-cases.json), for the parser tests.
#pragma once

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace veriv {

// The test target defines VERIV_KEY_CASES_FILE as the file's absolute path.
inline nlohmann::json shared_key_cases() {
    std::ifstream in(VERIV_KEY_CASES_FILE);
    if (!in) {
        throw std::runtime_error(std::string("cannot read ") + VERIV_KEY_CASES_FILE);
    }
    return nlohmann::json::parse(in);
}

}  // namespace veriv
