#include "common/io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv {

// The console and the files appended to line by line (the log) collect
// their bytes and write them in large pieces: a write per line would cost a
// system call per line.
//
// A file is replaced by writing over its old bytes and cutting off what is
// left of them, not by emptying it first: emptying gives back the file's
// disk blocks (and on a file system that discards freed blocks, waits for
// the disk), only for the same blocks to be taken again by the new bytes.
// Where the old bytes are longer than the new ones they are cut off before
// the new ones are written, so that the file never holds new bytes followed
// by old ones.
struct RealIo::OpenFiles {
    struct Appending {
        int fd = -1;
        std::string pending;
        bool failed = false;  // some bytes could not be written
        std::string error;    // why, as the system said it
        // Started anew (start_file) on a plain file: written from its start
        // over the old bytes; `size` is the file's length, `written` the new
        // bytes in it.
        bool in_place = false;
        off_t size = 0;
        off_t written = 0;
    };
    std::map<std::string, Appending> appending;
    std::string console;
    std::chrono::steady_clock::time_point console_written = std::chrono::steady_clock::now();
    // Standard input as read so far and not yet taken.
    std::string input;
    std::size_t input_pos = 0;
    bool input_ended = false;

    // The next byte of standard input, or -1 at its end.
    int next_input_byte();

    static void write_pending(Appending& file);
    // Closes the file appended to under path, writing what waits for it
    // unless it is to be dropped; false when some of its bytes were lost.
    bool close_appending(const std::string& path, bool keep_pending);
};

namespace {

// The system's reason for the failure that just happened.
std::string errno_text() { return errno != 0 ? std::strerror(errno) : "input/output error"; }

// A piece of text waits at most this long for the next line end after it.
constexpr auto kConsoleDelay = std::chrono::milliseconds(25);
// Collected bytes beyond this are written at once.
constexpr std::size_t kBufferLimit = 1 << 16;

// All of bytes to fd; false when the system refuses some of them. `done`
// counts the bytes written.
bool write_all(int fd, std::string_view bytes, std::size_t& done) {
    done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    return write_all(fd, bytes, done);
}

// Cuts the file at length; the reason of a failure is left in errno.
bool cut_to(int fd, off_t length) {
    while (::ftruncate(fd, length) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Writes bytes over the plain file open as fd, after its first `written`
// new bytes: the old bytes beyond them are cut off first, so that the file
// never holds new bytes followed by old ones. `size` is the file's length;
// both are kept up to date. On failure (the reason left in errno) the file
// ends with the new bytes that were written.
bool write_over(int fd, off_t& written, off_t& size, std::string_view bytes) {
    const off_t end = written + static_cast<off_t>(bytes.size());
    bool ok = true;
    if (size > end) {
        ok = cut_to(fd, end);
        if (ok) size = end;
    }
    std::size_t done = 0;
    ok = ok && write_all(fd, bytes, done);
    written += static_cast<off_t>(done);
    size = std::max(size, written);
    if (!ok) {
        const int reason = errno;
        if (size > written && cut_to(fd, written)) size = written;
        errno = reason;
    }
    return ok;
}

// The length of the file open as fd, or -1 when it is not a plain file.
off_t plain_file_size(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

}  // namespace

void RealIo::OpenFiles::write_pending(Appending& file) {
    errno = 0;
    if (file.pending.empty() || file.failed) {
        file.pending.clear();
        return;
    }
    if (!file.in_place) {
        if (!write_all(file.fd, file.pending)) {
            file.failed = true;
            file.error = errno_text();
        }
        file.pending.clear();
        return;
    }
    if (!write_over(file.fd, file.written, file.size, file.pending)) {
        file.failed = true;
        file.error = errno_text();
    }
    file.pending.clear();
}

bool RealIo::OpenFiles::close_appending(const std::string& path, bool keep_pending) {
    auto it = appending.find(path);
    if (it == appending.end()) return true;
    Appending& file = it->second;
    if (keep_pending) write_pending(file);
    bool ok = !file.failed;
    // A file started anew that got fewer new bytes than it had old ones (none at all, say).
    if (file.in_place && file.size > file.written) cut_to(file.fd, file.written);
    if (file.fd >= 0) ::close(file.fd);
    appending.erase(it);
    return ok;
}

int RealIo::OpenFiles::next_input_byte() {
    while (input_pos >= input.size() && !input_ended) {
        char buffer[4096];
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            input_ended = true;
            break;
        }
        input.assign(buffer, static_cast<std::size_t>(n));
        input_pos = 0;
    }
    if (input_pos >= input.size()) return -1;
    return static_cast<unsigned char>(input[input_pos++]);
}

RealIo::RealIo() : open_(std::make_unique<OpenFiles>()) {}

RealIo::~RealIo() {
    flush();
    while (!open_->appending.empty()) open_->close_appending(open_->appending.begin()->first, true);
}

void RealIo::console(std::string_view text) {
    std::string& out = open_->console;
    out.append(text);
    if (out.size() >= kBufferLimit) {
        flush();
        return;
    }
    if (text.find('\n') == std::string_view::npos) return;
    if (std::chrono::steady_clock::now() - open_->console_written >= kConsoleDelay) flush();
}

bool RealIo::flush() {
    OpenFiles& o = *open_;
    if (!o.console.empty()) {
        write_all(STDOUT_FILENO, o.console);
        o.console.clear();
    }
    o.console_written = std::chrono::steady_clock::now();
    bool ok = true;
    for (auto& [path, file] : o.appending) {
        OpenFiles::write_pending(file);
        if (file.failed && ok) error_ = file.error;
        ok = ok && !file.failed;
    }
    return ok;
}

void RealIo::diagnostic(std::string_view text) {
    flush();
    write_all(STDERR_FILENO, text);
}

bool RealIo::read_line(std::string& line) {
    flush();  // the prompt must be seen before the answer is awaited
    line.clear();
    int c = open_->next_input_byte();
    if (c < 0) return false;
    for (; c >= 0 && c != '\n'; c = open_->next_input_byte()) line += static_cast<char>(c);
    return true;
}

int RealIo::read_char() {
    flush();
    return open_->next_input_byte();
}

bool RealIo::file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RealIo::read_file(const std::string& path, std::string& contents) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    contents.clear();
    char buffer[65536];
    bool ok = true;
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

bool RealIo::write_file(const std::string& path, std::string_view bytes) {
    open_->close_appending(path, false);  // the new contents replace them
    errno = 0;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // Written over the old bytes (see OpenFiles); a device or a pipe is simply written to.
        off_t size = plain_file_size(fd), new_bytes = 0;
        bool written = size >= 0 ? write_over(fd, new_bytes, size, bytes) : write_all(fd, bytes);
        if (::close(fd) == 0 && written) return true;
    }
    error_ = errno_text();
    return false;
}

bool RealIo::start_file(const std::string& path) {
    open_->close_appending(path, false);  // the new contents replace them
    errno = 0;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = errno_text();
        return false;
    }
    OpenFiles::Appending file{fd, {}, false, "", false, 0, 0};
    const off_t size = plain_file_size(fd);
    if (size >= 0) {
        file.in_place = true;
        file.size = size;
    }
    open_->appending.insert_or_assign(path, std::move(file));
    return true;
}

bool RealIo::append_file(const std::string& path, std::string_view bytes) {
    auto it = open_->appending.find(path);
    if (it == open_->appending.end()) {
        // A file that cannot be opened stays failed, so that flush reports it too.
        errno = 0;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        it = open_->appending.emplace(path, OpenFiles::Appending{fd, {}, fd < 0, fd < 0 ? errno_text() : ""}).first;
    }
    OpenFiles::Appending& file = it->second;
    if (!file.failed) {
        file.pending.append(bytes);
        if (file.pending.size() >= kBufferLimit) OpenFiles::write_pending(file);
    }
    if (file.failed) error_ = file.error;
    return !file.failed;
}

bool RealIo::rename_file(const std::string& from, const std::string& to) {
    bool ok = open_->close_appending(from, true);
    open_->close_appending(to, true);
    errno = 0;
    if (std::rename(from.c_str(), to.c_str()) == 0) return ok;
    error_ = errno_text();
    return false;
}

void RealIo::remove_file(const std::string& path) {
    open_->close_appending(path, false);
    std::remove(path.c_str());
}

std::optional<std::string> RealIo::getenv(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

Io::PathKind RealIo::path_kind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? PathKind::missing : PathKind::other;
    if (S_ISDIR(st.st_mode)) return PathKind::directory;
    if (!S_ISREG(st.st_mode)) return PathKind::other;
    // Root may write any file; a file without write permission is still read-only to the user.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
        return PathKind::read_only_file;
    return PathKind::file;
}

std::string RealIo::error_text() { return error_; }

std::string RealIo::folder_problem(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? "does not exist"
                                                   : std::string("cannot be reached (") + std::strerror(errno) + ")";
    }
    if (!S_ISDIR(st.st_mode)) return "is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::string("cannot be written (") + std::strerror(errno) + ")";
    return "";
}

void MemoryIo::console(std::string_view text) { console_text.append(text); }

bool MemoryIo::read_line(std::string& line) {
    if (stdin_pos >= stdin_text.size()) return false;
    std::size_t end = stdin_text.find('\n', stdin_pos);
    if (end == std::string::npos) end = stdin_text.size();
    line = stdin_text.substr(stdin_pos, end - stdin_pos);
    stdin_pos = end + 1;
    return true;
}

int MemoryIo::read_char() {
    if (stdin_pos >= stdin_text.size()) return -1;
    return static_cast<unsigned char>(stdin_text[stdin_pos++]);
}

bool MemoryIo::file_exists(const std::string& path) { return files.count(path) != 0; }

bool MemoryIo::read_file(const std::string& path, std::string& contents) {
    auto it = files.find(path);
    if (it == files.end()) return false;
    contents = it->second;
    return true;
}

bool MemoryIo::refuses_write(const std::string& path) {
    if (folders.count(path) != 0) {
        error_ = "Is a directory";
        return true;
    }
    if (read_only.count(path) != 0) {
        error_ = "Permission denied";
        return true;
    }
    for (const std::string& f : full) {
        if (path == f || (!f.empty() && f.back() == '/' && path.rfind(f, 0) == 0)) {
            error_ = "No space left on device";
            return true;
        }
    }
    return false;
}

bool MemoryIo::write_file(const std::string& path, std::string_view bytes) {
    if (refuses_write(path)) return false;
    files[path] = std::string(bytes);
    return true;
}

bool MemoryIo::append_file(const std::string& path, std::string_view bytes) {
    if (refuses_write(path)) return false;
    files[path].append(bytes);
    return true;
}

bool MemoryIo::start_file(const std::string& path) { return write_file(path, ""); }

bool MemoryIo::rename_file(const std::string& from, const std::string& to) {
    auto it = files.find(from);
    if (it == files.end()) {
        error_ = "No such file or directory";
        return false;
    }
    if (folders.count(to) != 0) {
        error_ = "Is a directory";
        return false;
    }
    files[to] = std::move(it->second);
    files.erase(from);
    read_only.erase(to);
    return true;
}

void MemoryIo::remove_file(const std::string& path) { files.erase(path); }

std::optional<std::string> MemoryIo::getenv(const std::string& name) {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
}

Io::PathKind MemoryIo::path_kind(const std::string& path) {
    if (folders.count(path) != 0) return PathKind::directory;
    if (files.count(path) == 0) return PathKind::missing;
    return read_only.count(path) != 0 ? PathKind::read_only_file : PathKind::file;
}

std::string MemoryIo::error_text() { return error_; }

}  // namespace zuv
