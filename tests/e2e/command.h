// Runs the installed-style tools (zuvtex, cmake --install) as a user would:
// a shell command line in a folder, its output and status collected.
#pragma once

#include <filesystem>
#include <string>

namespace zuv_e2e {

struct CommandResult {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Quotes text as one word for sh.
std::string shell_quote(const std::string& text);

// Runs command with sh in dir, standard input empty.
CommandResult run_shell(const std::filesystem::path& dir, const std::string& command);

// True when etex, musixflx and MusiXTeX's macros are installed.
bool tex_available();

// The names of the files and folders in dir (hidden ones too), sorted.
std::string listing(const std::filesystem::path& dir);

}  // namespace zuv_e2e
