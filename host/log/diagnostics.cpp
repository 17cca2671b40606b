/*
 * Turns each logged line into a redacted, time-stamped file entry and passes host lines to the
 * console as well. Logging a line and opening the file take the same mutex, under which to_file
 * appends the entry, queues it while no file is open, or discards it after a failed append.
 * Opening drains the queue before the lock is released, so earlier entries come ahead of later
 * ones.
 */
#include "log/diagnostics.h"

#include <cstdio>

#include "log/redaction.h"

namespace veriv::log {

namespace {

// The entry of the file: time stamp, the line without secrets, cut at the limit on a character boundary,
// further lines indented so that each entry starts with its time.
std::string entry(std::chrono::system_clock::time_point time, std::string_view line) {
    // Secrets go before the cut, since cutting first could shorten a web token until it is no
    // longer recognised.
    auto text = without_secrets(line);
    if (text.size() > kEntryLimitBytes) {
        auto cut = kEntryLimitBytes;
        // A byte of the form 10xxxxxx continues a UTF-8 character. With a two-byte character at
        // 8191 and 8192, text[8192] is such a byte, so the cut moves back to 8191 and drops the
        // character whole.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        text.resize(cut);
        text += " [cut]";
    }
    std::string out = time_stamp(time) + " ";
    for (const char c : text) {
        if (c == '\r') {
            continue;
        }
        out += c;
        if (c == '\n') {
            out += "    ";
        }
    }
    out += '\n';
    return out;
}

void write_to_stream(Stream stream, std::string_view line) {
    std::FILE* out = stream == Stream::error ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

}  // namespace

std::string time_stamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Rounding down rather than toward zero keeps the time of day non-negative before 1970: one
    // millisecond before the epoch gives 1969-12-31T23:59:59.999Z.
    const auto millis = floor<milliseconds>(time);
    const auto day = floor<days>(millis);
    const year_month_day date{day};
    const hh_mm_ss clock{millis - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

Diagnostics::Diagnostics(Console console, Clock clock)
    : console_(std::move(console)), clock_(std::move(clock)) {}

void Diagnostics::host_line(std::string_view line, Stream stream) {
    const std::lock_guard lock(mutex_);
    console_(stream, line);
    to_file(line);
}

void Diagnostics::page_line(std::string_view line) {
    const std::lock_guard lock(mutex_);
    to_file(line);
}

std::optional<std::string> Diagnostics::open_file(const std::filesystem::path& folder,
                                                  RotationLimits limits) {
    const std::lock_guard lock(mutex_);
    auto opened = RotatingFile::open(folder / kLogFileName, limits);
    if (auto* error = std::get_if<std::string>(&opened)) {
        return *error;
    }
    file_ = std::move(std::get<std::unique_ptr<RotatingFile>>(opened));
    file_failed_ = false;
    while (!waiting_.empty() && file_ != nullptr) {
        const auto failure = file_->append(waiting_.front());
        waiting_.pop_front();
        if (failure) {
            file_.reset();
            return *failure;
        }
    }
    return std::nullopt;
}

// The caller must hold mutex_. The entry is built first, so a waiting one carries the time it was
// logged, not the time the file opened.
void Diagnostics::to_file(std::string_view line) {
    auto text = entry(clock_(), line);
    if (file_ == nullptr) {
        if (!file_failed_) {
            waiting_.push_back(std::move(text));
            if (waiting_.size() > kWaitingLimit) {
                waiting_.pop_front();
            }
        }
        return;
    }
    if (const auto failure = file_->append(text)) {
        // Said once on the console; the file then gets nothing more rather than a gap in the middle.
        file_.reset();
        file_failed_ = true;
        // Calls console_ directly, because host_line would lock mutex_ a second time on this
        // thread.
        console_(Stream::error, "[Log] The log file takes no more lines: " + *failure);
    }
}

Diagnostics& diagnostics() {
    static Diagnostics process{write_to_stream, [] { return std::chrono::system_clock::now(); }};
    return process;
}

}  // namespace veriv::log
