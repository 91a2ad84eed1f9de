#include "common/io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv {

namespace {

// The system's reason for the failure that just happened.
std::string errno_text() { return errno != 0 ? std::strerror(errno) : "input/output error"; }

}  // namespace

// Files that are appended to line by line (the log) stay open for the run.
struct RealIo::OpenFiles {
    std::map<std::string, std::ofstream> appending;
};

RealIo::RealIo() : open_(std::make_unique<OpenFiles>()) {}
RealIo::~RealIo() = default;

void RealIo::console(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool RealIo::read_line(std::string& line) {
    return static_cast<bool>(std::getline(std::cin, line));
}

int RealIo::read_char() {
    int c = std::cin.get();
    return std::cin ? c : -1;
}

bool RealIo::file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RealIo::read_file(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool RealIo::write_file(const std::string& path, std::string_view bytes) {
    open_->appending.erase(path);
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out && out.flush()) {
        out.close();
        if (out) return true;
    }
    error_ = errno_text();
    return false;
}

bool RealIo::append_file(const std::string& path, std::string_view bytes) {
    errno = 0;
    auto it = open_->appending.find(path);
    if (it == open_->appending.end()) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        if (!out) {
            error_ = errno_text();
            return false;
        }
        it = open_->appending.emplace(path, std::move(out)).first;
    }
    it->second.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (it->second.flush()) return true;
    error_ = errno_text();
    return false;
}

bool RealIo::rename_file(const std::string& from, const std::string& to) {
    open_->appending.erase(from);
    open_->appending.erase(to);
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error_ = errno_text();
    return false;
}

void RealIo::remove_file(const std::string& path) {
    open_->appending.erase(path);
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
