// POSIX: write a temporary file, flush it to the disk, rename it over the file (atomic within a folder).
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "settings/file_replace.h"

namespace veriv::settings {

namespace {

std::string system_error(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> replace_file_content(const std::filesystem::path& file, std::string_view content) {
    const std::string temporary = file.string() + ".tmp-" + std::to_string(::getpid());
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return system_error("cannot write " + temporary);
    }
    const bool written =
        ::write(descriptor, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
        ::fsync(descriptor) == 0;
    std::optional<std::string> error;
    if (!written) {
        error = system_error("cannot write " + temporary);
    }
    if (::close(descriptor) != 0 && !error) {
        error = system_error("cannot write " + temporary);
    }
    if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) {
        error = system_error("cannot replace " + file.string());
    }
    if (error) {
        ::unlink(temporary.c_str());
    }
    return error;
}

}  // namespace veriv::settings
