// Every byte zuv exchanges with the outside world goes through an Io:
// the console, standard input, the files in the file system and the
// environment. Tests swap in MemoryIo to capture all of it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zuv {

class Io {
public:
    virtual ~Io() = default;

    // Console (unit 6): the text is written exactly as given. It may wait in
    // a buffer; a line end goes out at the latest some tens of milliseconds
    // after the text before it, and everything goes out at flush.
    virtual void console(std::string_view text) = 0;
    // Standard error: one-line diagnostics for editors and build logs, written
    // at once (after the console text that waits, so that the two keep their order).
    virtual void diagnostic(std::string_view text) { (void)text; }
    // Standard input (unit 5): one line without its line end; false at end of input.
    virtual bool read_line(std::string& line) = 0;
    // Standard input: one character, or -1 at end of input.
    virtual int read_char() = 0;

    virtual bool file_exists(const std::string& path) = 0;
    // Whole-file read; false when the file cannot be read.
    virtual bool read_file(const std::string& path, std::string& contents) = 0;
    // Create or overwrite a file with the given bytes; false on failure.
    virtual bool write_file(const std::string& path, std::string_view bytes) = 0;
    // Append bytes to a file (created when missing). The bytes may wait in a
    // buffer until flush; false when they or earlier bytes of the file could
    // not be written.
    virtual bool append_file(const std::string& path, std::string_view bytes) = 0;
    // Starts the file anew (created when missing): the bytes appended to it
    // from now on replace what it held. The old bytes may stay until the
    // first new ones are written out; from then on the file holds the new
    // bytes only. False when the file cannot be opened for writing.
    virtual bool start_file(const std::string& path) = 0;
    virtual bool rename_file(const std::string& from, const std::string& to) = 0;
    virtual void remove_file(const std::string& path) = 0;

    virtual std::optional<std::string> getenv(const std::string& name) = 0;

    // Why no file can be created in the folder ("does not exist", "is not a
    // folder", "cannot be written (...)"); empty when files can be created there.
    virtual std::string folder_problem(const std::string& folder) { (void)folder; return ""; }

    // Writes out everything that waits: the console text and the bytes
    // appended to files. False when bytes of an appended file could not be
    // written, now or before.
    virtual bool flush() = 0;

    // What stands at a path that an output is to replace. A file whose
    // permissions allow no writing counts as read-only even for root.
    enum class PathKind { missing, file, read_only_file, directory, other };
    virtual PathKind path_kind(const std::string& path) = 0;
    // Why the last file operation (or flush) that returned false failed
    // ("No space left on device").
    virtual std::string error_text() = 0;
};

// The real process: stdout, stdin, the file system and the environment.
class RealIo : public Io {
public:
    RealIo();
    ~RealIo() override;
    void console(std::string_view text) override;
    void diagnostic(std::string_view text) override;
    bool read_line(std::string& line) override;
    int read_char() override;
    bool file_exists(const std::string& path) override;
    bool read_file(const std::string& path, std::string& contents) override;
    bool write_file(const std::string& path, std::string_view bytes) override;
    bool append_file(const std::string& path, std::string_view bytes) override;
    bool start_file(const std::string& path) override;
    bool rename_file(const std::string& from, const std::string& to) override;
    void remove_file(const std::string& path) override;
    std::optional<std::string> getenv(const std::string& name) override;
    std::string folder_problem(const std::string& folder) override;
    bool flush() override;
    PathKind path_kind(const std::string& path) override;
    std::string error_text() override;

private:
    struct OpenFiles;
    std::unique_ptr<OpenFiles> open_;
    std::string error_;  // the reason of the last failure
};

// An in-memory world for tests: console text, a scripted standard input,
// files in a map and a map of environment variables. Folders, read-only
// files and paths on a full disk can be named to try the failures.
class MemoryIo : public Io {
public:
    std::string console_text;
    std::string diagnostic_text;  // what went to standard error
    std::string stdin_text;
    std::size_t stdin_pos = 0;
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> env;
    std::set<std::string> folders;    // paths that are folders
    std::set<std::string> read_only;  // files that cannot be written, only replaced
    std::set<std::string> full;       // paths whose writes fail as on a full disk

    void console(std::string_view text) override;
    void diagnostic(std::string_view text) override { diagnostic_text.append(text); }
    bool read_line(std::string& line) override;
    int read_char() override;
    bool file_exists(const std::string& path) override;
    bool read_file(const std::string& path, std::string& contents) override;
    bool write_file(const std::string& path, std::string_view bytes) override;
    bool append_file(const std::string& path, std::string_view bytes) override;
    bool start_file(const std::string& path) override;
    bool rename_file(const std::string& from, const std::string& to) override;
    void remove_file(const std::string& path) override;
    std::optional<std::string> getenv(const std::string& name) override;
    bool flush() override { return true; }
    PathKind path_kind(const std::string& path) override;
    std::string error_text() override;

private:
    bool refuses_write(const std::string& path);
    std::string error_;
};

}  // namespace zuv
