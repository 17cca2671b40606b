#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace veriv::log {

// How much a log keeps: the current file holds at most `file_bytes` (unless one entry alone is longer),
// and `kept` earlier files sit beside it as <name>.1 (the newest) to <name>.<kept>.
struct RotationLimits {
    std::uintmax_t file_bytes = 1024 * 1024;
    int kept = 3;
};

// A log file that is appended to and, when the next entry would pass the size cap, moved to <name>.1
// (shifting the earlier ones up and dropping the oldest) before a fresh file is started. Not locked:
// one owner writes at a time.
class RotatingFile {
  public:
    // Opens `path` for appending, creating its folders; a new file is readable by the user alone.
    static std::variant<std::unique_ptr<RotatingFile>, std::string> open(const std::filesystem::path& path,
                                                                         RotationLimits limits = {});

    // Writes `entry` (a whole line with its line end) and flushes it; the error text when it could not.
    std::optional<std::string> append(std::string_view entry);

    const std::filesystem::path& path() const { return path_; }

  private:
    RotatingFile(std::filesystem::path path, RotationLimits limits, std::uintmax_t size);
    std::optional<std::string> rotate();
    std::optional<std::string> start_file(std::ios::openmode mode);

    std::filesystem::path path_;
    RotationLimits limits_;
    std::uintmax_t size_;
    std::ofstream out_;
};

}  // namespace veriv::log
