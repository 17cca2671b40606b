#include "log/redaction.h"

#include <gtest/gtest.h>

namespace veriv::log {
namespace {

struct RedactionCase {
    const char* line;
    const char* kept;
};

class WithoutSecretsTest : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(WithoutSecretsTest, TakesOutTheSecretAndKeepsTheRest) {
    EXPECT_EQ(without_secrets(GetParam().line), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WithoutSecretsTest,
    ::testing::Values(
        RedactionCase{"[PTT] Combo parsed: Ctrl+Shift+F9", "[PTT] Combo parsed: Ctrl+Shift+F9"},
        RedactionCase{"[VerivAuth] Token check failed: Unauthorized",
                      "[VerivAuth] Token check failed: Unauthorized"},
        RedactionCase{"Voice token attempt 2 failed: TypeError", "Voice token attempt 2 failed: TypeError"},
        RedactionCase{"Authorization: Bearer q3Zp-9_x.Y/z+w==", "Authorization: Bearer [redacted]"},
        RedactionCase{"GET /api/users/me bearer abc123 refused",
                      "GET /api/users/me bearer [redacted] refused"},
        RedactionCase{"headers {\"Authorization\":\"Bearer abc\"}",
                      "headers {\"Authorization\":\"[redacted]\"}"},
        RedactionCase{"saved {\"token\":\"q3Zp9x\",\"user\":\"Аня\"}",
                      "saved {\"token\":\"[redacted]\",\"user\":\"Аня\"}"},
        RedactionCase{"vede_token = q3Zp9x; next", "vede_token = [redacted]; next"},
        RedactionCase{"could not connect wss://127.0.0.1:7880/rtc?access_token=abc.def.ghi&auto_subscribe=1",
                      "could not connect wss://127.0.0.1:7880/rtc?access_token=[redacted]&auto_subscribe=1"},
        RedactionCase{"livekitToken: 'xyz', room: 'vede-room-7'",
                      "livekitToken: '[redacted]', room: 'vede-room-7'"},
        RedactionCase{"password=hunter2 secretKey=s3", "password=[redacted] secretKey=[redacted]"},
        RedactionCase{"joined with eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl now",
                      "joined with [redacted] now"},
        RedactionCase{"room=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", "room=[redacted]"},
        RedactionCase{"eyJust.two parts stay", "eyJust.two parts stay"},
        RedactionCase{"token: \"\" is empty", "token: \"\" is empty"}, RedactionCase{"a token:", "a token:"},
        // A quote inside the value, and a value ending in an escaped backslash.
        RedactionCase{R"(saved {"token":"abc\"def","user":"Аня"})",
                      R"(saved {"token":"[redacted]","user":"Аня"})"},
        RedactionCase{R"({"token":"abc\\","n":1})", R"({"token":"[redacted]","n":1})"},
        // A JSON text logged inside a JSON string: its quotes escaped once, or twice with a quote inside.
        RedactionCase{R"(body "{\"token\":\"abc\",\"user\":\"Аня\"}")",
                      R"(body "{\"token\":\"[redacted]\",\"user\":\"Аня\"}")"},
        RedactionCase{R"({\"password\":\"a\\\"b\"})", R"({\"password\":\"[redacted]\"})"},
        // Other authorization schemes keep their name and lose the credentials.
        RedactionCase{"Authorization: Basic dXNlcjpwYXNz next", "Authorization: Basic [redacted] next"},
        RedactionCase{"Proxy-Authorization: Negotiate YIIB", "Proxy-Authorization: Negotiate [redacted]"},
        RedactionCase{"authorization=Basic%20dXNl&x=1", "authorization=[redacted]&x=1"},
        // A password of several words, up to its separator or the next member.
        RedactionCase{"join: password: correct horse battery staple", "join: password: [redacted]"},
        RedactionCase{"password=two words, room=vede-room-7", "password=[redacted], room=vede-room-7"},
        RedactionCase{"roomPassword: my pass room: 7", "roomPassword: [redacted] room: 7"},
        RedactionCase{"password wrong for room 5", "password wrong for room 5"},
        // The machine identifier signs a seat in.
        RedactionCase{R"(sent {"nickname":"Аня","hardware_id":"0123456789abcdef"})",
                      R"(sent {"nickname":"Аня","hardware_id":"[redacted]"})"},
        RedactionCase{"hardwareId=0123456789abcdef; next", "hardwareId=[redacted]; next"},
        RedactionCase{"Hardware ID: 0123456789abcdef", "Hardware ID: [redacted]"},
        RedactionCase{"[VerivAuth] Hardware ID not available: Failed to get hardware identifiers",
                      "[VerivAuth] Hardware ID not available: Failed to get hardware identifiers"}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

}  // namespace
}  // namespace veriv::log
