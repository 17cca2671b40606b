#include "log/redaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <optional>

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

// The name without its separators, so that "hardware_id", "hardwareId", "hardware-id" and "hardware id"
// read alike.
std::string squeezed(const std::string& name) {
    std::string out;
    std::copy_if(name.begin(), name.end(), std::back_inserter(out),
                 [](char c) { return c != '_' && c != '-' && c != ' '; });
    return out;
}

bool is_authorization(const std::string& name) {
    return name.ends_with("authorization");
}

// A password may be a phrase: its unquoted value runs on over spaces.
bool is_phrase_name(const std::string& name) {
    return name.find("password") != std::string::npos || name.find("passphrase") != std::string::npos;
}

bool is_secret_name(const std::string& name) {
    // The machine identifier signs its seat in: it is as good as a password to the club server.
    constexpr std::array kParts{"token", "password", "passphrase", "secret", "hardwareid"};
    const auto plain = squeezed(name);
    return is_authorization(name) || std::any_of(kParts.begin(), kParts.end(), [&](const char* part) {
               return plain.find(part) != std::string::npos;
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

// A quote as a line carries it: the quote character behind as many backslashes as the text it belongs to
// was escaped (none in a JSON text, one in a JSON text logged inside a JSON string, and so on).
struct Quote {
    std::size_t backslashes;
    char mark;
    std::size_t size() const { return backslashes + 1; }
};

std::optional<Quote> quote_at(std::string_view line, std::size_t at) {
    const auto mark = run_end(line, at, [](char c) { return c == '\\'; });
    if (mark < line.size() && (line[mark] == '"' || line[mark] == '\'')) {
        return Quote{mark - at, line[mark]};
    }
    return std::nullopt;
}

// Where the quoted text opened by `quote` ends: its closing quote has exactly the opening's backslashes in
// front (in plain JSON any even number: escaped backslashes); more make it a quote inside the text. A text
// left open runs to the end of the line.
std::size_t closing_quote(std::string_view line, std::size_t from, const Quote& quote) {
    for (auto i = from; i < line.size(); ++i) {
        if (line[i] != quote.mark) {
            continue;
        }
        std::size_t run = 0;
        while (i - run > from && line[i - run - 1] == '\\') {
            ++run;
        }
        if (quote.backslashes == 0 ? run % 2 == 0 : run == quote.backslashes) {
            return i - quote.backslashes;
        }
    }
    return line.size();
}

struct Span {
    std::size_t begin;
    std::size_t end;
};

// The next word of a phrase after `at`, or nothing when the value ends there: at a separator, or at the
// next "name:" or "name=".
std::optional<Span> next_phrase_word(std::string_view line, std::size_t at) {
    const auto word = skip_spaces(line, at);
    if (word == at || word >= line.size() || ends_value(line[word])) {
        return std::nullopt;
    }
    const auto name_end = run_end(line, word, is_name_char);
    if (name_end > word && name_end < line.size() && (line[name_end] == ':' || line[name_end] == '=')) {
        return std::nullopt;
    }
    auto end = word;
    while (end < line.size() && !ends_value(line[end])) {
        ++end;
    }
    return Span{word, end};
}

// After a secret's name ending at `at`: the span of its value, when the name is followed by ":" or "=".
Span value_after(std::string_view line, std::size_t at, bool phrase) {
    auto i = at;
    if (const auto quote = quote_at(line, i)) {
        i += quote->size();  // the quote closing the name of a JSON member
    }
    i = skip_spaces(line, i);
    if (i >= line.size() || (line[i] != ':' && line[i] != '=')) {
        return {at, at};
    }
    i = skip_spaces(line, i + 1);
    if (const auto quote = quote_at(line, i)) {
        const auto begin = i + quote->size();
        return {begin, closing_quote(line, begin, *quote)};
    }
    auto end = i;
    while (end < line.size() && !ends_value(line[end])) {
        ++end;
    }
    while (phrase && end > i) {
        const auto word = next_phrase_word(line, end);
        if (!word) {
            break;
        }
        end = word->end;
    }
    return {i, end};
}

// "Authorization: Basic …" and the like: the scheme stays, the credentials after it go. Answers where the
// credentials begin and end, or nothing when the value is no scheme followed by credentials.
std::optional<Span> credentials_after_scheme(std::string_view line, const Span& value) {
    const auto scheme = line.substr(value.begin, value.end - value.begin);
    if (scheme.empty() || !std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    const auto begin = skip_spaces(line, value.end);
    const auto end = run_end(line, begin, is_token_char);
    if (begin == value.end || end == begin) {
        return std::nullopt;
    }
    return Span{begin, end};
}

// The name starting at `at` and where it ends; "hardware id" counts as one name.
std::size_t name_end_at(std::string_view line, std::size_t at) {
    const auto end = run_end(line, at, is_name_char);
    if (lower(line.substr(at, end - at)) == "hardware" && end + 3 <= line.size() && line[end] == ' ' &&
        lower(line.substr(end + 1, 2)) == "id" && (end + 3 == line.size() || !is_name_char(line[end + 3]))) {
        return end + 3;
    }
    return end;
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
        const auto name_end = name_end_at(line, i);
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
            auto value = value_after(line, name_end, is_phrase_name(name));
            // "Authorization: Bearer …" leaves the token itself to the bearer rule.
            const bool bearer = lower(line.substr(value.begin, value.end - value.begin)) == "bearer";
            if (const auto credentials = is_authorization(name) && !bearer
                                             ? credentials_after_scheme(line, value)
                                             : std::nullopt) {
                value = *credentials;
            }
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
