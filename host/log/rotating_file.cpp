/*
 * Appends entries to a size-capped file and shifts full files to numbered names. Opening creates
 * the folder, takes over the size of an existing file and continues at its end, so bytes from an
 * earlier run count toward the cap. Failures come back as text, and a failed rotation leaves the
 * stream closed.
 */
#include "log/rotating_file.h"

#include <system_error>

namespace veriv::log {

namespace fs = std::filesystem;

namespace {

fs::path numbered(const fs::path& path, int number) {
    auto out = path;
    out += "." + std::to_string(number);
    return out;
}

}  // namespace

std::variant<std::unique_ptr<RotatingFile>, std::string> RotatingFile::open(const fs::path& path,
                                                                            RotationLimits limits) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        return "cannot create the folder " + path.parent_path().string() + ": " + error.message();
    }
    const auto size = fs::exists(path, error) ? fs::file_size(path, error) : 0;
    if (error) {
        return "cannot read the size of " + path.string() + ": " + error.message();
    }
    std::unique_ptr<RotatingFile> file(new RotatingFile(path, limits, size));
    if (auto failure = file->start_file(std::ios::app)) {
        return *failure;
    }
    return file;
}

RotatingFile::RotatingFile(fs::path path, RotationLimits limits, std::uintmax_t size)
    : path_(std::move(path)), limits_(limits), size_(size) {}

std::optional<std::string> RotatingFile::append(std::string_view entry) {
    // An entry that exactly fills the file still fits. An empty file is not rotated, so an entry
    // longer than the cap is written whole into it.
    if (size_ > 0 && size_ + entry.size() > limits_.file_bytes) {
        if (auto failure = rotate()) {
            return failure;
        }
    }
    out_.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    out_.flush();
    if (!out_) {
        return "cannot write " + path_.string();
    }
    size_ += entry.size();
    return std::nullopt;
}

// Works from the highest number down, so no file is overwritten before it has moved. With kept at
// 3, .2 becomes .3, .1 becomes .2, then the current file becomes .1; with kept at 0 the current
// file is removed.
std::optional<std::string> RotatingFile::rotate() {
    out_.close();
    std::error_code error;
    // Renaming replaces the target, so the oldest file goes as the next one takes its name.
    for (int number = limits_.kept - 1; number >= 1 && !error; --number) {
        if (fs::exists(numbered(path_, number), error)) {
            fs::rename(numbered(path_, number), numbered(path_, number + 1), error);
        }
    }
    if (!error && limits_.kept > 0) {
        fs::rename(path_, numbered(path_, 1), error);
    } else if (!error) {
        fs::remove(path_, error);
    }
    if (error) {
        return "cannot rotate " + path_.string() + ": " + error.message();
    }
    size_ = 0;
    return start_file(std::ios::trunc);
}

std::optional<std::string> RotatingFile::start_file(std::ios::openmode mode) {
    // Asked before opening, because opening creates the file and would hide that it is new.
    const bool created = !fs::exists(path_);
    out_.open(path_, std::ios::binary | std::ios::out | mode);
    if (!out_) {
        return "cannot open " + path_.string() + " for writing";
    }
    if (created) {
        std::error_code ignored;  // where the file system has no such permissions, the file stays as made
        fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write, ignored);
    }
    return std::nullopt;
}

}  // namespace veriv::log
