/*
 * Runs shell command lines for the end-to-end tests and gathers what they leave behind. run_shell
 * quotes the folder and the capture paths, lets sh do the redirection, then reads both captures
 * back and deletes them. The captures have fixed names derived from dir, so two runs in the same
 * folder must not overlap.
 */
#include "e2e/command.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace zuv_e2e {

namespace fs = std::filesystem;

// Inside single quotes sh takes every character as it stands except the quote itself, so a quote
// closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

namespace {

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

CommandResult run_shell(const fs::path& dir, const std::string& command) {
    // The captured output lives beside dir, so that it is no file of dir.
    fs::path out = dir.string() + ".out";
    fs::path err = dir.string() + ".err";
    // The parentheses make the redirections cover the whole of command, also when it is several
    // commands joined by ; or &&.
    std::string line = "cd " + shell_quote(dir.string()) + " && (" + command + ") </dev/null >" +
                       shell_quote(out.string()) + " 2>" + shell_quote(err.string());
    int rc = std::system(line.c_str());
    CommandResult r;
    // A shell ended by a signal has no exit status and gives -1, as does a std::system that fails.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    std::error_code ec;
    fs::remove(out, ec);
    fs::remove(err, ec);
    return r;
}

bool tex_available() {
    return std::system("command -v etex >/dev/null 2>&1 && command -v musixflx >/dev/null 2>&1 && "
                       "kpsewhich musixtex.tex >/dev/null 2>&1") == 0;
}

std::string listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    std::string text;
    for (const auto& n : names) text += n + "\n";
    return text;
}

}  // namespace zuv_e2e
