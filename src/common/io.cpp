#include "common/io.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

namespace zuv {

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
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool RealIo::append_file(const std::string& path, std::string_view bytes) {
    auto it = open_->appending.find(path);
    if (it == open_->appending.end()) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        if (!out) return false;
        it = open_->appending.emplace(path, std::move(out)).first;
    }
    it->second.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(it->second.flush());
}

bool RealIo::rename_file(const std::string& from, const std::string& to) {
    open_->appending.erase(from);
    open_->appending.erase(to);
    return std::rename(from.c_str(), to.c_str()) == 0;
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

bool MemoryIo::write_file(const std::string& path, std::string_view bytes) {
    files[path] = std::string(bytes);
    return true;
}

bool MemoryIo::append_file(const std::string& path, std::string_view bytes) {
    files[path].append(bytes);
    return true;
}

bool MemoryIo::rename_file(const std::string& from, const std::string& to) {
    auto it = files.find(from);
    if (it == files.end()) return false;
    files[to] = std::move(it->second);
    files.erase(from);
    return true;
}

void MemoryIo::remove_file(const std::string& path) { files.erase(path); }

std::optional<std::string> MemoryIo::getenv(const std::string& name) {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
}

}  // namespace zuv
