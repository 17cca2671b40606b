/*
 * Checks how a machine's UUID and MAC address are picked out of command output and hashed into a
 * 16-digit seed. The tests climb in layers: siphash13 against reference values, hash_seed over
 * joined strings, the two parsers over raw text, and last machine_identifier with a lambda in
 * place of the real query. One sample UUID and MAC pass through the layers, so the digests
 * expected from hash_seed turn up again as the results of the whole chain.
 */
#include "machine_id/machine_id.h"

#include <gtest/gtest.h>

#include "machine_id/siphash.h"

namespace veriv::machine_id {
namespace {

// Reference values: CPython's SipHash-1-3 with a zero key (PYTHONHASHSEED=0) over the same bytes.
TEST(SipHash13, MatchesTheReferenceWithAZeroKey) {
    // The inputs hold 1, 4, 8, 15 and 16 bytes, so both a partly filled last block and input that
    // ends on a block boundary are covered. The last two pass their length because a std::string
    // built from the bare literal would stop at its leading zero byte.
    const std::vector<std::pair<std::string, std::uint64_t>> cases{
        {std::string("\xFF"), 0x30406ea523c53defULL},
        {std::string("abc\xFF"), 0xef09e0f4895a251dULL},
        {std::string("0123456\xFF"), 0x73aba660808c83e2ULL},  // exactly one 8-byte block
        {std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e", 15),
         0xf30eb725bb91c9eaULL},
        {std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16),
         0x8972188433a5c5b7ULL},
    };
    for (const auto& [bytes, expected] : cases) {
        // Some inputs hold unprintable bytes, so the byte count, different in each case, names the
        // one that failed.
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(siphash13(0, 0, bytes), expected);
    }
}

// The argument is the UUID, a colon and the MAC address. The colon stays when either side is
// missing, which keeps a lone UUID and a lone MAC distinct in form.
TEST(HashSeed, AppendsFfAndWritesSixteenLowerCaseDigits) {
    EXPECT_EQ(hash_seed("4C4C4544-0042-3510-8052-B4C04F303032:00:1A:2B:3C:4D:5E"), "eaa71505031ccaf4");
    EXPECT_EQ(hash_seed("4C4C4544-0042-3510-8052-B4C04F303032:"), "519a3a9230165008");
    EXPECT_EQ(hash_seed(":00:1A:2B:3C:4D:5E"), "87e68b44b75772de");
}

// Shared by the two parser tests; an empty expected text means that no line qualified.
struct LineCase {
    const char* title;
    std::string output;
    std::string expected;
};

TEST(UuidFromOutput, TakesTheFirstQualifyingLine) {
    // Length and a hyphen decide, not the UUID form: 32 bytes with the hyphen next to last pass,
    // while 31 bytes do not. The invalid byte 0xFF comes back as the three bytes EF BF BD.
    const std::vector<LineCase> cases{
        {"header, blank line, padded uuid with carriage return",
         "UUID\r\n\r\n4C4C4544-0042-3510-8052-B4C04F303032   \r\n", "4C4C4544-0042-3510-8052-B4C04F303032"},
        {"last line without line feed counts", "UUID\n4C4C4544-0042-3510-8052-B4C04F303032",
         "4C4C4544-0042-3510-8052-B4C04F303032"},
        {"32 bytes with a hyphen is enough", "UUID\n0123456789abcdef0123456789abcd-f\n",
         "0123456789abcdef0123456789abcd-f"},
        {"31 bytes is too short", "UUID\n0123456789abcdef0123456789abc-f\n", ""},
        {"long line without hyphen is skipped",
         "UUID\n0123456789ABCDEF0123456789ABCDEF\nAAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\n",
         "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"},
        {"first of two qualifying lines",
         "11111111-1111-1111-1111-111111111111\n22222222-2222-2222-2222-222222222222\n",
         "11111111-1111-1111-1111-111111111111"},
        {"case is kept as reported", "uuid\naaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n",
         "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"},
        {"unicode spaces are trimmed",
         "\xE3\x80\x80"
         "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\xC2\xA0\n",
         "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"},
        {"invalid bytes become replacement characters", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEE\xFF\n",
         "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEE\xEF\xBF\xBD"},
        {"only a lone carriage return before line feed is dropped",
         "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\r\r\n", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"},
        {"no output", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(uuid_from_output(c.output), c.expected);
    }
}

TEST(MacFromOutput, SkipsHeaderAndBlankLinesAndTakesTheFirstAddress) {
    // A colon is needed as well as length: "No Instance(s) Available." has 25 characters, more
    // than the 17 of an address, but no colon, so the result is empty.
    const std::vector<LineCase> cases{
        {"header then two addresses", "MACAddress  \r\n00:1A:2B:3C:4D:5E  \r\nAA:BB:CC:DD:EE:FF  \r\n\r\n",
         "00:1A:2B:3C:4D:5E"},
        {"header in other letter case", "macaddress\n\n00:1A:2B:3C:4D:5E\n", "00:1A:2B:3C:4D:5E"},
        {"short line is skipped", "MACAddress\n00:1A:2B:3C:4D\nAA:BB:CC:DD:EE:FF\n", "AA:BB:CC:DD:EE:FF"},
        {"line without colon is skipped", "MACAddress\n00-1A-2B-3C-4D-5E\nAA:BB:CC:DD:EE:FF\n",
         "AA:BB:CC:DD:EE:FF"},
        {"no adapter", "No Instance(s) Available.\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(mac_from_output(c.output), c.expected);
    }
}

// Both outputs are raw query text; expected holds the seed or, when neither query gives a value,
// the failure message.
struct IdentifierCase {
    const char* title;
    std::string uuid_output;
    std::string mac_output;
    std::string expected;
};

TEST(MachineIdentifier, BuildsTheSeedFromWhatTheQueriesGive) {
    const std::string uuid = "UUID\r\n4C4C4544-0042-3510-8052-B4C04F303032\r\n";
    const std::string mac = "MACAddress\r\n00:1A:2B:3C:4D:5E\r\n";
    const std::vector<IdentifierCase> cases{
        {"both facts", uuid, mac, "eaa71505031ccaf4"},
        {"uuid only: seed ends in a lone colon", uuid, "MACAddress\r\n\r\n", "519a3a9230165008"},
        {"mac only: seed starts with the colon", "", mac, "87e68b44b75772de"},
        {"neither", "", "", "Failed to get hardware identifiers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Logs each argument list so that the number and order of the queries can be checked after
        // the call.
        std::vector<std::vector<std::string>> calls;
        const auto result = machine_identifier([&](const std::vector<std::string>& args) {
            calls.push_back(args);
            return args == kUuidQuery ? c.uuid_output : c.mac_output;
        });
        // The result is a variant; folding the seed and the failure message into one text lets a
        // single expected column serve both outcomes.
        const auto text = std::holds_alternative<std::string>(result) ? std::get<std::string>(result)
                                                                      : std::get<Failure>(result).message;
        EXPECT_EQ(text, c.expected);
        // Both queries run once in each case, even when the first yields nothing.
        EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{kUuidQuery, kMacQuery}))
            << "UUID query first";
    }
}

TEST(MachineIdentifier, QueriesPassEachArgumentSeparately) {
    // The lists matter element by element, since run_wmic quotes each one separately; the filter
    // with its single quotes is one element.
    EXPECT_EQ(kUuidQuery, (std::vector<std::string>{"csproduct", "get", "uuid"}));
    EXPECT_EQ(kMacQuery,
              (std::vector<std::string>{"nic", "where", "NetEnabled='TRUE'", "get", "MACAddress"}));
}

}  // namespace
}  // namespace veriv::machine_id
