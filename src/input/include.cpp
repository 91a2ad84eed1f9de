/*
 * Inserts the text of another file into the in-memory store at the current read position, so that
 * its lines are handed out next and the rest of the input follows them. getzuvmod gets a path from
 * locate, reads the whole file and passes it record by record to insert_line, which keeps the
 * text, the per-line tables and the totals in step. A missing global file is passed over silently,
 * while a requested file that cannot be found ends the run.
 */
#include "input/include.h"

#include <algorithm>

#include "common/io.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "input/store.h"

namespace zuv {

namespace {

constexpr std::size_t kNameLen = 80;  // the file-name buffer

// ZUVMODDIR without trailing blanks, cut to the name buffer; empty when unset.
std::string include_dir(Job& job) {
    auto dir = job.io.getenv("ZUVMODDIR");
    if (!dir) return "";
    return trimmed(padded(*dir, kNameLen));
}

// The path of the file to include, with the messages of the search; empty
// when there is nothing to include.
std::string locate(Job& job, int global, const std::string& name) {
    if (global) {
        std::string dir = include_dir(job);
        if (dir.empty()) return "";
        // Directory and file name are joined with nothing between them, so ZUVMODDIR must itself
        // end with the path separator.
        std::string path = trimmed(padded(dir + "zuv.mod", kNameLen));
        if (!job.io.file_exists(path)) return "";
        printl(job, "Opening global include file " + path);
        return path;
    }
    std::string file = trimmed(padded(name, kNameLen));
    bool found = !file.empty() && job.io.file_exists(file);
    console_empty(job);
    log_line(job, "");
    std::string path = file;
    if (!found) {
        printl(job, "Could not find " + file + ", checking further.");
        std::string dir = include_dir(job);
        if (dir.empty()) {
            printl_and_stop(job, "No other directory defined by ZUVMODDIR, stopping", job.c1omget.line_no);
        }
        path = trimmed(padded(dir + file, kNameLen));
        if (!job.io.file_exists(path)) {
            printl_and_stop(job, "Could not find " + path + ", stopping.", job.c1omget.line_no);
        }
    }
    printl(job, "Opening normal include file " + path);
    return path;
}

// Inserts one line after the lines inserted so far, moving the rest of the store along.
void insert_line(Job& job, int& line_at, int& pos_at, const std::string& record, int source, int file_line) {
    Inbuff& s = job.inbuff;
    C1omget& g = job.c1omget;
    // This must look at the raw record, because the padding below cuts whatever lies past the line
    // length. Longer comment lines pass the check and are cut there.
    refuse_long_record(job, record, job.inbuff.include_names.back(), file_line);
    std::string field = padded(record, kLineLen);
    std::replace(field.begin(), field.end(), '\t', ' ');  // a tab reads as a blank
    int len = lenstr(field, kLineLen);
    // A blank line is kept as one blank, so an inserted line takes up at least one character.
    if (len == 0) len = 1;
    if (s.store_line_count + 1 > kMaxStoredLines) {
        printl(job, "Too many lines in input file");
        write_zuvaerr(job, file_line);  // the line of the include file
        stop1(job);
    }
    if (static_cast<int>(s.store_text.size()) + len > kMaxStoreChars) {
        printl(job, "Too many characters in input and include files, stopping");
        write_zuvaerr(job, file_line);
        stop1(job);
    }
    for (int k = s.store_line_count; k >= line_at; --k) {
        s.store_line_len[k + 1] = s.store_line_len[k];
        s.store_line_origin[k + 1] = s.store_line_origin[k];
        s.store_line_source[k + 1] = s.store_line_source[k];
    }
    printl(job, trimmed(field));
    s.store_text.insert(static_cast<std::size_t>(pos_at), field, 0, static_cast<std::size_t>(len));
    s.store_line_len[line_at] = len;
    s.store_line_origin[line_at] = file_line;
    s.store_line_source[line_at] = source;
    s.store_line_count += 1;
    g.store_char_total += len;
    pos_at += len;
    line_at += 1;
}

}  // namespace

int getzuvmod(Job& job, int global, const std::string& name) {
    C1omget& g = job.c1omget;
    std::string path = locate(job, global, name);
    if (path.empty()) return g.store_char_total;

    std::string contents;
    if (!job.io.read_file(path, contents)) {
        printl_and_stop(job, "Cannot read include file " + path);
    }
    printl(job, "Adding include data");
    // These are copies that insert_line advances. The store's own position stays put, which is why
    // the next getbuf returns the first inserted line.
    int line_at = job.inbuff.store_line_next;
    int pos_at = job.inbuff.store_pos;
    g.include_start_line = line_at;
    int inserted = 0;
    // The name goes in before any line does: insert_line uses the last name in its error display,
    // and the new list size is the lines' source number, 1 for the first include file, since 0
    // means the input file.
    job.inbuff.include_names.push_back(path);
    const int source = static_cast<int>(job.inbuff.include_names.size());
    std::size_t pos = 0;
    while (pos < contents.size()) {
        std::size_t end = contents.find('\n', pos);
        std::size_t next = end == std::string::npos ? contents.size() : end + 1;
        // The last record needs no newline: a file of two lines gives two records with or without
        // a final one.
        if (end == std::string::npos) end = contents.size();
        std::string record = contents.substr(pos, end - pos);
        if (!record.empty() && record.back() == '\r') record.pop_back();
        pos = next;
        inserted += 1;
        insert_line(job, line_at, pos_at, record, source, inserted);
    }
    printl(job, "Closing " + path);
    g.include_line_total += inserted;
    return g.store_char_total;
}

}  // namespace zuv
