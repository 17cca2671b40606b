// Runs wmic for the machine identifier on Windows: no shell, no console window, each argument quoted on
// its own, standard output and standard error captured together.
#include <string>
#include <vector>

#include <windows.h>

#include "machine_id/machine_id.h"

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

std::wstring widen(const std::string& text) {
    // MultiByteToWideChar fails on a length of zero, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

}  // namespace

// An empty result can mean a failed pipe, a failed start or a command that printed nothing.
std::string run_wmic(const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        return {};
    }
    // The child needs only the write end, so the read end is taken out of inheritance.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    std::wstring command_line = L"wmic";
    for (const auto& argument : arguments) {
        command_line += L' ' + quote_argument(widen(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // A null application name makes CreateProcess look "wmic" up on the search path.
    const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    // The parent's copy must be closed before reading: while it is open, ReadFile would not see
    // the end of the pipe.
    CloseHandle(write_end);
    std::string output;
    if (started) {
        char buffer[4096];
        DWORD read = 0;
        // Draining comes before the wait, because a child facing a full pipe would block and not
        // exit.
        while (ReadFile(read_end, buffer, sizeof buffer, &read, nullptr) && read > 0) {
            output.append(buffer, read);
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(read_end);
    return output;
}

}  // namespace veriv::machine_id
