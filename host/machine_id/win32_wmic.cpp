// Runs a program for the identifier's fallback queries: started by its full path (CreateProcess would
// otherwise look in the program's folder and the working folder first, where anyone may have put a
// wmic.exe), in the system folder, without a console window, with standard input at its end (wmic reads it
// and waits for an inherited one) and for a bounded time. Standard output and standard error are captured
// together.
#include <windows.h>

#include "machine_id/win32_queries.h"
#include "text/wide_text.h"

namespace veriv::machine_id {

namespace {

// Quotes one argument by the rules CommandLineToArgvW reverses.
std::wstring quote_argument(const std::wstring& argument) {
    // Text without whitespace or double quotes passes unchanged, such as NetEnabled='TRUE'. An
    // empty argument must still be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    // Backslashes are held back because their meaning depends on what follows. One backslash
    // before a quote becomes three and the quote; before any other character it stays single.
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // A trailing run stands before the closing quote, so it is doubled to keep that quote from
    // being escaped.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring system_folder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length);
}

// Appends what the pipe holds now, without waiting for more.
void read_available(HANDLE pipe, std::string& output) {
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char buffer[4096];
        DWORD read = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr) || read == 0) {
            return;
        }
        output.append(buffer, read);
    }
}

}  // namespace

ProgramRun run_program(const std::wstring& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds limit) {
    ProgramRun run;
    const std::wstring folder = system_folder();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (folder.empty() || !CreatePipe(&read_end, &write_end, &inherit, 0)) {
        return run;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr);

    std::wstring command_line = quote_argument(program);
    for (const auto& argument : arguments) {
        command_line += L' ' + quote_argument(text::widen(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    run.started = input != INVALID_HANDLE_VALUE &&
                  CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process);
    CloseHandle(write_end);
    if (input != INVALID_HANDLE_VALUE) {
        CloseHandle(input);
    }
    if (run.started) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Polling the pipe, rather than a blocking read, keeps the limit even when the program hangs with
        // the pipe open.
        for (;;) {
            read_available(read_end, run.output);
            if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
                read_available(read_end, run.output);
                run.finished = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, 1000);
                break;
            }
        }
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(read_end);
    return run;
}

std::string run_wmic(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
    const std::wstring folder = system_folder();
    if (folder.empty()) {
        return {};
    }
    return run_program(folder + L"\\wbem\\WMIC.exe", arguments, limit).output;
}

std::string windows_query(const std::vector<std::string>& arguments) {
    if (auto answer = wmi_query(arguments)) {
        return std::move(*answer);
    }
    return run_wmic(arguments);
}

}  // namespace veriv::machine_id
