#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "log/rotating_file.h"

namespace veriv::log {

inline constexpr std::string_view kLogFileName = "veriv.log";
// A longer entry is cut there: a page can log anything, and one entry must not take the file.
inline constexpr std::size_t kEntryLimitBytes = 8 * 1024;
// Entries made before the file opens wait for it, up to this many (the oldest go first).
inline constexpr std::size_t kWaitingLimit = 256;

enum class Stream { output, error };

// "2027-01-02T23:40:01.123Z": the UTC time an entry of the file starts with.
std::string time_stamp(std::chrono::system_clock::time_point time);

// The host's diagnostics. A host line goes to the standard output (or error) exactly as given and to the
// log file; a page's line goes to the file alone. In the file each entry is one time-stamped line with
// secrets taken out (see without_secrets) and further lines of a message indented. Entries made before
// the file is open wait in memory, so a copy that hands over to a running one never touches the file.
// Safe from any thread; the console and the file see the lines in the same order.
class Diagnostics {
  public:
    using Console = std::function<void(Stream, std::string_view line)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    Diagnostics(Console console, Clock clock);

    void host_line(std::string_view line, Stream stream = Stream::output);
    void page_line(std::string_view line);

    // Opens <folder>/veriv.log and writes the waiting entries; the error text when it cannot (entries
    // then keep waiting).
    std::optional<std::string> open_file(const std::filesystem::path& folder, RotationLimits limits = {});

  private:
    void to_file(std::string_view line);

    Console console_;
    Clock clock_;
    std::mutex mutex_;
    std::unique_ptr<RotatingFile> file_;
    bool file_failed_ = false;
    std::deque<std::string> waiting_;
};

// The process's diagnostics: the standard streams and the system clock.
Diagnostics& diagnostics();

inline void host_line(std::string_view line, Stream stream = Stream::output) {
    diagnostics().host_line(line, stream);
}
inline void page_line(std::string_view line) {
    diagnostics().page_line(line);
}

}  // namespace veriv::log
