// The lock and the names on Windows, as the running system has them: one holder per name, in one process
// and across processes, free again when the holder ends however it ends.
#include <memory>
#include <string>

#include <gtest/gtest.h>

// sddl.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include "app/instance/instance_lock.h"
#include "text/wide_text.h"

namespace veriv::app {
namespace {

using State = InstanceLock::State;

// A lock name no other test or program uses.
std::string unique_name() {
    static int counter = 0;
    return "Local\\veriv-instance-test-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++counter);
}

std::wstring holder_program() {
    wchar_t path[MAX_PATH];
    const std::wstring exe(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return exe.substr(0, exe.find_last_of(L'\\')) + L"\\instance_lock_holder.exe";
}

// instance_lock_holder.exe holding a lock in a process of its own. It inherits every inheritable handle of
// this process, as a child started by the program may.
class Holder {
  public:
    explicit Holder(const std::string& lock_name) {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE child_input = nullptr;
        HANDLE child_output = nullptr;
        if (!CreatePipe(&child_input, &input_, &inheritable, 0) ||
            !CreatePipe(&output_, &child_output, &inheritable, 0)) {
            ADD_FAILURE() << "cannot make the holder's pipes";
            return;
        }
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_input;
        startup.hStdOutput = child_output;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        const std::wstring program = holder_program();
        std::wstring command = L"\"" + program + L"\" " + text::widen(lock_name);
        PROCESS_INFORMATION process{};
        if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &startup, &process)) {
            process_ = process.hProcess;
            CloseHandle(process.hThread);
        } else {
            ADD_FAILURE() << "cannot start the holder: " << text::system_error_text(GetLastError());
        }
        CloseHandle(child_input);
        CloseHandle(child_output);
    }
    ~Holder() {
        kill();
        for (HANDLE handle : {input_, output_}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // What the holder got: its first line (a text-mode line, ending in CR LF).
    std::string state() {
        std::string line;
        char byte = 0;
        DWORD read = 0;
        while (ReadFile(output_, &byte, 1, &read, nullptr) && read == 1 && byte != '\n') {
            if (byte != '\r') {
                line += byte;
            }
        }
        return line;
    }

    // Ends it as a normal exit does: its standard input ends.
    void end() {
        CloseHandle(input_);
        input_ = nullptr;
        wait();
    }

    // Ends it as a crash does.
    void kill() {
        if (process_ != nullptr) {
            TerminateProcess(process_, 1);
            wait();
        }
    }

  private:
    void wait() {
        if (process_ != nullptr) {
            EXPECT_EQ(WaitForSingleObject(process_, 10000), WAIT_OBJECT_0);
            CloseHandle(process_);
            process_ = nullptr;
        }
    }

    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    HANDLE process_ = nullptr;
};

TEST(InstanceLock, OneHolderPerNameInOneProcessAndFreeAgainWhenItGoes) {
    const auto name = unique_name();
    auto first = std::make_unique<InstanceLock>(name);
    EXPECT_EQ(first->state(), State::held);
    const InstanceLock second(name);
    EXPECT_EQ(second.state(), State::busy);
    EXPECT_EQ(second.error(), "");
    EXPECT_EQ(InstanceLock(unique_name()).state(), State::held) << "another name is another lock";
    first.reset();
    // The Busy lock still alive must not keep the lock from the next copy.
    EXPECT_EQ(InstanceLock(name).state(), State::held);
}

TEST(InstanceLock, OneHolderAcrossProcesses) {
    const auto name = unique_name();
    Holder holder(name);
    ASSERT_EQ(holder.state(), "Held");
    EXPECT_EQ(InstanceLock(name).state(), State::busy);
    Holder second(name);
    EXPECT_EQ(second.state(), "Busy");
    second.end();

    holder.end();
    const InstanceLock mine(name);
    EXPECT_EQ(mine.state(), State::held) << "free once the holder has exited";
    Holder third(name);
    EXPECT_EQ(third.state(), "Busy");
}

TEST(InstanceLock, FreeAgainWhenTheHolderIsKilled) {
    const auto name = unique_name();
    Holder holder(name);
    ASSERT_EQ(holder.state(), "Held");
    holder.kill();
    EXPECT_EQ(InstanceLock(name).state(), State::held);
}

TEST(InstanceLock, AChildProcessDoesNotInheritTheLock) {
    const auto name = unique_name();
    auto mine = std::make_unique<InstanceLock>(name);
    ASSERT_EQ(mine->state(), State::held);
    // A child started with every inheritable handle, still running when this copy lets go.
    Holder child(unique_name());
    ASSERT_EQ(child.state(), "Held");
    mine.reset();
    EXPECT_EQ(InstanceLock(name).state(), State::held);
}

TEST(InstanceLock, ANameTakenByAnotherKindOfObjectFailsWithTheReason) {
    const auto name = unique_name();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, text::widen(name).c_str());
    ASSERT_NE(event, nullptr);
    const InstanceLock lock(name);
    EXPECT_EQ(lock.state(), State::failed);
    EXPECT_TRUE(lock.error().starts_with("cannot create " + name + ": ")) << lock.error();
    CloseHandle(event);
}

// This account's SID as the account database has it (not through the process token).
std::string account_sid() {
    wchar_t user[256];
    DWORD user_size = 256;
    EXPECT_TRUE(GetUserNameW(user, &user_size));
    unsigned char sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof(sid);
    wchar_t domain[256];
    DWORD domain_size = 256;
    SID_NAME_USE use{};
    EXPECT_TRUE(LookupAccountNameW(nullptr, user, sid, &sid_size, domain, &domain_size, &use));
    wchar_t* text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidW(sid, &text));
    std::string out = text == nullptr ? "" : text::narrow(text).value_or("");
    LocalFree(text);
    return out;
}

TEST(CurrentInstanceNames, CarryThisAccountAndSession) {
    const auto names = current_instance_names();
    ASSERT_TRUE(std::holds_alternative<InstanceNames>(names)) << std::get<std::string>(names);
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    const auto sid = account_sid();
    EXPECT_TRUE(sid.starts_with("S-1-5-")) << sid;
    const auto expected = windows_instance_names(sid, session);
    EXPECT_EQ(std::get<InstanceNames>(names).lock, expected.lock);
    EXPECT_EQ(std::get<InstanceNames>(names).server, expected.server);
}

}  // namespace
}  // namespace veriv::app
