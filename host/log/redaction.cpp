#include "log/redaction.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace veriv::log {

namespace {

constexpr std::string_view kRedacted = "[redacted]";

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

// Characters of a bearer token or a JSON web token (base64url, base64 and the dots between parts).
bool is_token_char(char c) {
    return is_name_char(c) || c == '.' || c == '~' || c == '+' || c == '/' || c == '=';
}

// Ends an unquoted value: white space, or what separates it from the next member or parameter.
bool ends_value(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == ',' || c == ';' || c == '&' || c == '}' ||
           c == ']' || c == ')' || c == '"' || c == '\'';
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool is_secret_name(const std::string& name) {
    constexpr std::array kParts{"token", "password", "secret"};
    return name == "authorization" || std::any_of(kParts.begin(), kParts.end(), [&](const char* part) {
               return name.find(part) != std::string::npos;
           });
}

std::size_t run_end(std::string_view line, std::size_t from, bool (*belongs)(char)) {
    while (from < line.size() && belongs(line[from])) {
        ++from;
    }
    return from;
}

std::size_t skip_spaces(std::string_view line, std::size_t from) {
    while (from < line.size() && line[from] == ' ') {
        ++from;
    }
    return from;
}

// A JSON web token at `at`: "eyJ", then exactly three non-empty parts separated by dots. Answers its end.
std::size_t web_token_end(std::string_view line, std::size_t at) {
    if (!line.substr(at).starts_with("eyJ")) {
        return at;
    }
    const auto end = run_end(line, at, [](char c) { return is_name_char(c) || c == '.'; });
    const auto token = line.substr(at, end - at);
    const bool three_parts = std::count(token.begin(), token.end(), '.') == 2 && !token.ends_with('.') &&
                             token.find("..") == std::string_view::npos;
    return three_parts ? end : at;
}

// After a secret's name ending at `at`: the span of its value, when the name is followed by ":" or "=".
struct Span {
    std::size_t begin;
    std::size_t end;
};
Span value_after(std::string_view line, std::size_t at) {
    auto i = at;
    if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
        ++i;  // the quote closing the name of a JSON member
    }
    i = skip_spaces(line, i);
    if (i >= line.size() || (line[i] != ':' && line[i] != '=')) {
        return {at, at};
    }
    i = skip_spaces(line, i + 1);
    if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
        const auto close = line.find(line[i], i + 1);
        return {i + 1, close == std::string_view::npos ? line.size() : close};
    }
    auto end = i;
    while (end < line.size() && !ends_value(line[end])) {
        ++end;
    }
    return {i, end};
}

}  // namespace

std::string without_secrets(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        const bool word_start = i == 0 || !is_name_char(line[i - 1]);
        if (!word_start || !is_name_char(line[i])) {
            out += line[i++];
            continue;
        }
        if (const auto end = web_token_end(line, i); end != i) {
            out += kRedacted;
            i = end;
            continue;
        }
        const auto name_end = run_end(line, i, is_name_char);
        const auto name = lower(line.substr(i, name_end - i));
        if (name == "bearer" && name_end < line.size() && line[name_end] == ' ') {
            const auto token = skip_spaces(line, name_end);
            const auto token_end = run_end(line, token, is_token_char);
            out.append(line.substr(i, token - i));
            if (token_end != token) {
                out += kRedacted;
            }
            i = token_end;
            continue;
        }
        if (is_secret_name(name)) {
            const auto value = value_after(line, name_end);
            // "Authorization: Bearer …" leaves the token itself to the bearer rule.
            const bool bearer = lower(line.substr(value.begin, value.end - value.begin)) == "bearer";
            if (value.end > value.begin && !bearer) {
                out.append(line.substr(i, value.begin - i));
                out += kRedacted;
                i = value.end;
                continue;
            }
        }
        out.append(line.substr(i, name_end - i));
        i = name_end;
    }
    return out;
}

}  // namespace veriv::log
