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
        RedactionCase{"token: \"\" is empty", "token: \"\" is empty"}, RedactionCase{"a token:", "a token:"}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

}  // namespace
}  // namespace veriv::log
