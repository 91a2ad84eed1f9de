// Runs the zuv binary in a fresh scratch directory and collects what it did.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zuv_e2e {

struct RunResult {
    int status = -1;
    std::string console;  // standard output
    std::string errors;   // standard error
};

// A scratch directory holding the files of one run.
class Scratch {
public:
    Scratch();
    ~Scratch();
    const std::filesystem::path& dir() const { return dir_; }
    // Writes a file of the scratch directory (text as given, no line-end changes).
    void write(const std::string& name, const std::string& text) const;
    // Copies tests/fixtures/<fixture> into the directory under the name given.
    void copy_fixture(const std::string& fixture, const std::string& name) const;
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    // Runs zuv with the arguments, standard input from stdin_text.
    RunResult run(const std::vector<std::string>& args, const std::string& stdin_text = "",
                  const std::map<std::string, std::string>& env = {}) const;

private:
    std::filesystem::path dir_;
};

// Text with every "\n" turned into "\r\n", as zuv writes its files.
std::string crlf(const std::string& text);

// The "\pnotes" lines of a TeX file, without their line ends.
std::vector<std::string> pnotes_lines(const std::string& tex);

}  // namespace zuv_e2e
