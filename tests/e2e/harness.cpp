/*
 * Gives each test its own temporary directory and runs the zuv binary there through the shell. The
 * run takes standard input from a file in that directory and sends both output streams to files
 * there, which are read back into the result beside the exit status. The directory goes away with
 * its Scratch object, so a test must read what it needs before that. The free functions at the end
 * bring text into the form in which tests compare it.
 */
#include "e2e/harness.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/wait.h>

namespace zuv_e2e {

namespace fs = std::filesystem;

Scratch::Scratch() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("zuv-e2e-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
}

Scratch::~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void Scratch::write(const std::string& name, const std::string& text) const {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream out(dir_ / name, std::ios::binary);
    out << text;
}

void Scratch::copy_fixture(const std::string& fixture, const std::string& name) const {
    fs::copy_file(fs::path(ZUV_FIXTURES) / fixture, dir_ / name, fs::copy_options::overwrite_existing);
}

bool Scratch::exists(const std::string& name) const { return fs::exists(dir_ / name); }

std::string Scratch::read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}
}  // namespace

RunResult Scratch::run(const std::vector<std::string>& args, const std::string& stdin_text,
                       const std::map<std::string, std::string>& env) const {
    write(".stdin", stdin_text);
    // Drops a ZUVMODDIR inherited from the caller; an entry in env comes later on the command line
    // and can set it again.
    std::string cmd = "cd " + quoted(dir_.string()) + " && env -u ZUVMODDIR";
    for (const auto& [k, v] : env) cmd += " " + quoted(k + "=" + v);
    cmd += " " + quoted(ZUV_BINARY);
    for (const auto& a : args) cmd += " " + quoted(a);
    cmd += " < .stdin > .stdout 2> .stderr";
    int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.console = read(".stdout");
    r.errors = read(".stderr");
    return r;
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::vector<std::string> pnotes_lines(const std::string& tex) {
    std::vector<std::string> lines;
    std::istringstream in(tex);
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the "\n", so the "\r" of a CR LF line end is still there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("\\pnotes", 0) == 0) lines.push_back(line);
    }
    return lines;
}

}  // namespace zuv_e2e
