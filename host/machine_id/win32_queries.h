// The machine identifier's two queries on Windows (win32_wmi.cpp, win32_wmic.cpp). WMI answers them through
// its COM interface, in the text shape wmic prints; wmic itself, which recent Windows 11 releases no
// longer install, is run only when WMI cannot be reached.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace veriv::machine_id {

// WMI's answer to a wmic query of the form <alias> [where <condition>] get <property>, for the aliases
// csproduct and nic: a header line with the property's name, then one line per instance (an empty line for a
// value that is not set), each ended by CR LF. Nothing when WMI cannot be reached, the query fails or
// does not finish within `limit`, or the arguments are not of that form.
std::optional<std::string> wmi_query(const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds limit = std::chrono::seconds(10));

struct ProgramRun {
    bool started = false;
    bool finished = false;  // false: still running at the limit, then ended by force
    std::string output;     // standard output and standard error together
};

// Runs `program` (a full path, never searched for) with each argument passed on its own, in the system
// folder, with no console window and standard input at its end, for at most `limit`.
ProgramRun run_program(const std::wstring& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds limit);

// The system's WMIC.exe (System32\wbem), for at most `limit`; an empty text when it cannot be run.
std::string run_wmic(const std::vector<std::string>& arguments,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

// The query runner of the identifier on Windows: WMI, else wmic.
std::string windows_query(const std::vector<std::string>& arguments);

}  // namespace veriv::machine_id
