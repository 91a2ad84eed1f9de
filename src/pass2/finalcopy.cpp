#include "pass2/finalcopy.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "common/job.h"
#include "common/paths.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "driver/outputs.h"
#include "texout/sink.h"

namespace zuv {

int llen(const std::string& text) { return lenstr(text, static_cast<int>(text.size())); }

namespace {

// The "\ast" value text appended to out.
void append_ask_value(std::string& out, float value) {
    if (value >= 0) {
        int w = value < 0.995f ? 3 : (value < 9.995f ? 4 : 5);
        append_f(out, value, w, 2);
        return;
    }
    append_f(out, value, 5, 1);
}

// How many characters drop_ask removes at pos: the placeholder and up to five blanks after it.
std::size_t dropped_ask_length(std::string_view line, std::size_t pos) {
    std::size_t end = std::min(line.size(), pos + 4);
    for (int k = 0; k < 5 && end < line.size() && line[end] == ' '; ++k) ++end;
    return end - pos;
}

}  // namespace

std::string ask_value_text(float value) {
    std::string text;
    append_ask_value(text, value);
    return text;
}

void putast(float value, std::string& out) {
    out += "\\ast{";
    append_ask_value(out, value);
    out += '}';
}

void addask(Job& job, AskList& list, float time, float space, float extra, float offset, int mode,
            const std::vector<float>& user_times, const std::vector<float>& user_spaces) {
    auto push = [&](float t, float s, float e) {
        list.time.push_back(t);
        list.space.push_back(s);
        list.extra.push_back(e);
        list.count += 1;
    };
    if (mode == 0) {
        bool same_time = list.count > 0 && std::fabs(list.time.back() - time) < 0.001f;
        if (same_time && list.space.back() >= space) return;
        if (same_time) {
            list.time.back() = time;
            list.space.back() = space;
            list.extra.back() = extra;
        } else {
            push(time, space, extra);
        }
        list.space_sum += space;
        list.extra_sum += extra;
        return;
    }
    std::size_t k = 0;
    for (; k < user_times.size(); ++k)
        if (std::fabs(user_times[k] - (time + offset)) < 0.001f) break;
    if (k == user_times.size()) {
        console_line_and_stop(job, "You should note BEEE here in addask!");
    }
    float s = user_spaces[k];
    if (list.count > 0 && std::fabs(list.time.back() - time) < 0.001f)
        list.extra.back() += s;
    else
        push(time, s, 0);
}

namespace {

// Drops the trailing blanks of the line that starts at line_start in out,
// and ends the line.
void trim_line_end(std::string& out, std::size_t line_start) {
    std::string_view line(out.data() + line_start, out.size() - line_start);
    out.resize(line_start + static_cast<std::size_t>(lenstr(line, static_cast<int>(line.size()))));
    out += "\r\n";
}

// Appends text without its trailing blanks, and the line end.
void append_trimmed_line(std::string& out, std::string_view text) {
    const std::size_t line_start = out.size();
    out.append(text);
    trim_line_end(out, line_start);
}

// Copies one record of a scratch file without its trailing blanks; false at its end.
bool moveln(ScratchFile& from, std::string& record, std::string& out) {
    if (!from.read(record)) return false;
    append_trimmed_line(out, record);
    return true;
}

// The hard-space placeholder filled in: "\hardspace{ddd.dpt}%", wider only
// for a space of 100 points or more.
void append_hard_space(std::string& out, float value) {
    out += "\\hardspace{";
    out += fmt_f_fit(value, 4, 1);
    out += "pt}%\r\n";
}

// Appends a body record with each room placeholder filled by the next value
// ("\ast{value}"), or dropped with the blanks after it when the value is 0;
// then trims the trailing blanks and ends the line.
void append_filled_line(std::string& out, std::string_view record, const std::vector<float>& values,
                        std::size_t& next) {
    const std::size_t line_start = out.size();
    std::size_t from = 0, pos = 0;
    while ((pos = record.find(kAskPlaceholder.substr(0, 4), pos)) != std::string_view::npos) {
        float v = next < values.size() ? values[next] : 0.0f;
        ++next;
        out.append(record.substr(from, pos - from));
        if (v == 0) {
            pos += dropped_ask_length(record, pos);
        } else {
            putast(v, out);
            pos += 4;
        }
        from = pos;
    }
    out.append(record.substr(from));
    trim_line_end(out, line_start);
}

}  // namespace

void askfig(Job& job, const std::string& path, const std::string& job_name, bool has_figures, bool has_preamble) {
    const TextStream& body = job.tex_stream;
    const FinalSpaces& spaces = job.final_spaces;
    // Room for the body, its line ends and the filled placeholders.
    std::string out;
    out.reserve(body.text_size() + 2 * body.size() + 8 * spaces.ask_values.size() + 4096);

    std::string record;
    std::size_t next_line = 0;  // of the body
    auto copy_body_line = [&] {
        if (next_line < body.size()) append_trimmed_line(out, body.line(next_line++));
    };
    for (int i = 0; i < 5; ++i) copy_body_line();
    if (has_preamble) {
        job.unit17.rewind();
        while (moveln(job.unit17, record, out)) {
        }
    }
    for (int i = 0; i < 2; ++i) copy_body_line();
    if (job.p2bar.uses_musixpoi) out += "\\input musixpoi\r\n";
    if (job.p2bar.uses_musixbbm) out += "\\input musixbbm\r\n";
    if (has_figures) {
        job.unit14.rewind();
        while (moveln(job.unit14, record, out)) {
        }
    }

    std::size_t next_hard = 0, next_ask = 0;
    bool literal_pending = !job.unit16.empty();
    for (std::size_t k = next_line; k < body.size(); ++k) {
        const std::string_view r = body.line(k);
        const std::size_t line_start = out.size();
        if (r == kHardSpacePlaceholder) {
            float v = next_hard < spaces.hard_spaces.size() ? spaces.hard_spaces[next_hard] : 0.0f;
            ++next_hard;
            append_hard_space(out, v);
        } else {
            append_filled_line(out, r, spaces.ask_values, next_ask);
        }
        // The literal TeX lines follow the line that names "\readmod".
        std::string_view written(out.data() + line_start, out.size() - line_start);
        if (literal_pending && written.size() >= 8 && written.compare(1, 7, "readmod") == 0) {
            literal_pending = false;
            job.unit16.rewind();
            for (int i = 0; i < 1000 && moveln(job.unit16, record, out); ++i) {
            }
        }
    }

    stage_output(job, output_file(path, job_name + ".tex"), out);
}

}  // namespace zuv
