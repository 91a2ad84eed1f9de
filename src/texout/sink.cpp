#include "texout/sink.h"

#include "common/job.h"

namespace zuv {

// The one test of the run: only the writing run of pass 2 keeps its text.
bool writes_tex(const Job& job) { return job.comlast.is_last_pass; }

void TexPieces::operator+=(std::string piece) {
    if (!piece.empty()) items.push_back(std::move(piece));
}

void TexPieces::add_to(Job& job, OutLine& line) const {
    for (const std::string& piece : items) addstr(job, piece, line);
}

std::string TexPieces::joined() const {
    std::string all;
    for (const std::string& piece : items) all += piece;
    return all;
}

void texline(Job& job, std::string_view line) {
    if (writes_tex(job)) job.tex_stream.write(line);
}

namespace {

// Writes the line being built, followed by "%" (the line keeps its memory
// for the next one).
void write_built_line(Job& job, OutLine& line) {
    line.text.push_back('%');
    job.tex_stream.write(line.text);
}

}  // namespace

void addstr(Job& job, std::string_view text, OutLine& line) {
    int n = line.len();
    int m = static_cast<int>(text.size());
    if (n + m > 72) {
        if (writes_tex(job)) write_built_line(job, line);
        line.text.assign(text);
        return;
    }
    line.text.append(text);
}

void end_line(Job& job, OutLine& line) {
    if (writes_tex(job) && line.len() > 0) write_built_line(job, line);
    line.text.clear();
}

bool backfill(Job& job, std::string_view find, std::string_view replacement) {
    return !writes_tex(job) || job.tex_stream.replace_last(find, replacement);
}

}  // namespace zuv
