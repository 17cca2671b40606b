// The identifier's queries on Windows: WMI against wmic, and the fallback runner's safety.
#include "machine_id/win32_queries.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>
#include <windows.h>

#include "machine_id/machine_id.h"
#include "testing/temp_folder.h"
#include "text/wide_text.h"

namespace veriv::machine_id {
namespace {

using namespace std::chrono_literals;

std::wstring test_folder() {
    wchar_t path[MAX_PATH];
    const std::wstring exe(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return exe.substr(0, exe.find_last_of(L'\\'));
}

const std::wstring kFakeProgram = test_folder() + L"\\machine_id_fake_program.exe";

// Windows' wmic writes its table to a pipe in the console's code page. Wine's writes UTF-16 with a byte
// order mark, some of its line feeds widened to CR LF byte-wise; the line rules read Windows' form, so
// Wine's is turned into it first.
std::string as_windows_wmic_prints(std::string output) {
    if (!output.starts_with("\xFF\xFE")) {
        return output;
    }
    for (auto at = output.find("\r\n"); at != std::string::npos; at = output.find("\r\n", at)) {
        output.erase(at, 1);
    }
    std::wstring wide((output.size() - 2) / 2, L'\0');
    std::memcpy(wide.data(), output.data() + 2, wide.size() * 2);
    return text::narrow(wide).value_or("");
}

std::vector<std::string> non_blank_lines(const std::string& output) {
    std::vector<std::string> out;
    for (auto& line : output_lines(output)) {
        if (!line.empty()) {
            out.push_back(std::move(line));
        }
    }
    return out;
}

// Sets an environment variable of the process (children inherit it) for one scope.
class ScopedVariable {
  public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const wchar_t* name_;
};

TEST(WmiQuery, AnswersTheUuidQueryInWmicsShape) {
    const auto uuid = wmi_query(kUuidQuery);
    ASSERT_TRUE(uuid.has_value());
    EXPECT_TRUE(uuid->starts_with("uuid\r\n")) << *uuid;
    EXPECT_EQ(uuid_from_output(*uuid).size(), 36u) << *uuid;
}

TEST(WmiQuery, AnswersTheAdapterQueryInWmicsShape) {
    const auto enabled = wmi_query({"nic", "get", "NetEnabled"});
    ASSERT_TRUE(enabled.has_value());
    if (non_blank_lines(*enabled).size() < 2) {
        GTEST_SKIP() << "this system's WMI leaves NetEnabled unset for every adapter (Wine 8)";
    }
    const auto mac = wmi_query(kMacQuery);
    ASSERT_TRUE(mac.has_value());
    EXPECT_TRUE(mac->starts_with("MACAddress\r\n")) << *mac;
    const auto address = mac_from_output(*mac);
    EXPECT_EQ(address.size(), 17u) << *mac;
    EXPECT_EQ(std::count(address.begin(), address.end(), ':'), 5) << address;
}

struct SameAnswerCase {
    const char* title;
    std::vector<std::string> wmi;
    std::vector<std::string> wmic;  // what Wine's wmic understands for the same class and property
    std::string (*rule)(std::string_view output);
    // Every system has a UUID; a machine whose only interface is loopback has no adapter to list.
    bool always_present;
};

TEST(WmiQuery, GivesWhatWmicGivesForTheSameClassAndProperty) {
    const std::vector<SameAnswerCase> cases{
        {"system UUID",
         kUuidQuery,
         {"path", "Win32_ComputerSystemProduct", "get", "UUID"},
         uuid_from_output,
         true},
        {"adapter addresses",
         {"nic", "get", "MACAddress"},
         {"nic", "get", "MACAddress"},
         mac_from_output,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto from_wmi = wmi_query(c.wmi);
        ASSERT_TRUE(from_wmi.has_value());
        const auto from_wmic = as_windows_wmic_prints(run_wmic(c.wmic));
        EXPECT_EQ(c.rule(*from_wmi), c.rule(from_wmic));
        auto wmi_lines = non_blank_lines(*from_wmi);
        auto wmic_lines = non_blank_lines(from_wmic);
        ASSERT_FALSE(wmi_lines.empty());
        if (!c.always_present && c.rule(from_wmic).empty()) {
            // Nothing to list: wmic prints not even its header, and WMI's table holds no value either.
            EXPECT_EQ(wmi_lines.size(), 1u) << *from_wmi;
            continue;
        }
        EXPECT_NE(c.rule(from_wmic), "") << from_wmic;
        ASSERT_FALSE(wmic_lines.empty());
        // Only the header's letter case may differ: wmic prints the class's spelling.
        wmi_lines.erase(wmi_lines.begin());
        wmic_lines.erase(wmic_lines.begin());
        EXPECT_EQ(wmi_lines, wmic_lines);
    }
}

TEST(WmiQuery, AnswersOnlyTheWmicFormsItKnows) {
    const std::vector<std::vector<std::string>> refused{
        {},
        {"bios", "get", "SerialNumber"},
        {"csproduct", "get"},
        {"csproduct", "list", "uuid"},
        {"csproduct", "get", "uuid, name"},
        {"nic", "where", "NetEnabled='TRUE'", "MACAddress"},
    };
    for (const auto& query : refused) {
        SCOPED_TRACE(query.empty() ? "no arguments" : query.back());
        EXPECT_EQ(wmi_query(query), std::nullopt);
    }
}

TEST(WindowsQuery, GivesTheSameIdentifierAtEveryCall) {
    const auto first = machine_identifier(windows_query);
    ASSERT_TRUE(std::holds_alternative<std::string>(first)) << std::get<Failure>(first).message;
    EXPECT_EQ(std::get<std::string>(first).size(), 16u);
    const auto second = machine_identifier(windows_query);
    ASSERT_TRUE(std::holds_alternative<std::string>(second));
    EXPECT_EQ(std::get<std::string>(second), std::get<std::string>(first));
}

TEST(RunProgram, PassesEachArgumentAloneAndEndsStandardInput) {
    const std::vector<std::string> arguments{"nic",       "where",       "NetEnabled='TRUE'",
                                             "two words", "a \"quote\"", "trailing\\"};
    const auto run = run_program(kFakeProgram, arguments, 10s);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    auto expected = arguments;
    expected.push_back("input ended after 0 bytes");
    expected.push_back("a line on standard error");
    EXPECT_EQ(non_blank_lines(run.output), expected);
}

TEST(RunProgram, EndsAProgramThatHangsAtTheLimit) {
    const ScopedVariable hang(L"VERIV_FAKE_HANG", L"1");
    const auto started = std::chrono::steady_clock::now();
    const auto run = run_program(kFakeProgram, {"csproduct", "get", "uuid"}, 300ms);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.finished);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(RunProgram, AProgramThatIsMissingGivesNothing) {
    const auto run = run_program(test_folder() + L"\\no-such-program.exe", {}, 1s);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.output, "");
}

TEST(RunWmic, NeverStartsAWmicPlantedInTheWorkingFolder) {
    testing::TempFolder folder;
    const auto planted = folder.path() / L"wmic.exe";
    ASSERT_TRUE(CopyFileW(kFakeProgram.c_str(), planted.c_str(), FALSE));
    const auto marker = folder.path() / L"planted-wmic-ran";
    const ScopedVariable marking(L"VERIV_FAKE_MARKER", marker.wstring());
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));

    // The search a bare "wmic" gets would find the planted one: the check below can see a run.
    std::wstring bare = L"wmic csproduct get uuid";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, bare.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    ASSERT_TRUE(std::filesystem::exists(marker)) << "the planted wmic should run when searched for";
    std::filesystem::remove(marker);

    run_wmic(kUuidQuery);
    EXPECT_FALSE(std::filesystem::exists(marker));
    SetCurrentDirectoryW(previous);
}

}  // namespace
}  // namespace veriv::machine_id
