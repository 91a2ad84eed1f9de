#include "pass2/finalcopy.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "common/job.h"
#include "common/paths.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "driver/outputs.h"

namespace zuv {

int llen(const std::string& text) { return lenstr(text, static_cast<int>(text.size())); }

std::string ask_value_text(float value) {
    if (value >= 0) {
        int w = value < 0.995f ? 3 : (value < 9.995f ? 4 : 5);
        return fmt_f(value, w, 2);
    }
    return fmt_f(value, 5, 1);
}

void putast(float value, std::size_t pos, std::string& line) {
    std::string rest = pos + 4 <= line.size() ? line.substr(pos + 4) : std::string();
    line = line.substr(0, pos) + "\\ast{" + ask_value_text(value) + "}" + rest;
}

void drop_ask(std::size_t pos, std::string& line) {
    std::size_t end = std::min(line.size(), pos + 4);
    for (int k = 0; k < 5 && end < line.size() && line[end] == ' '; ++k) ++end;
    line.erase(pos, end - pos);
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

// Copies one record of a scratch file without its trailing blanks; false at its end.
bool moveln(ScratchFile& from, std::string& out) {
    std::string r;
    if (!from.read(r)) return false;
    out += trimmed(r) + "\r\n";
    return true;
}

}  // namespace

void askfig(Job& job, const std::string& path, const std::string& job_name, bool has_figures, bool has_preamble) {
    std::string out;
    ScratchFile& body = job.tex_stream;
    body.rewind();
    for (int i = 0; i < 5; ++i) moveln(body, out);
    if (has_preamble) {
        job.unit17.rewind();
        while (moveln(job.unit17, out)) {
        }
    }
    for (int i = 0; i < 2; ++i) moveln(body, out);
    if (job.p2bar.uses_musixpoi) out += "\\input musixpoi\r\n";
    if (job.p2bar.uses_musixbbm) out += "\\input musixbbm\r\n";
    if (has_figures) {
        job.unit14.rewind();
        while (moveln(job.unit14, out)) {
        }
    }

    const FinalSpaces& spaces = job.final_spaces;
    std::size_t next_hard = 0, next_ask = 0;
    bool literal_pending = !job.unit16.empty();
    std::string r;
    while (body.read(r)) {
        if (r.rfind("\\xard", 0) == 0) {
            std::string rec = padded(r, 19);
            rec[1] = 'h';
            float v = next_hard < spaces.hard_spaces.size() ? spaces.hard_spaces[next_hard] : 0.0f;
            ++next_hard;
            rec.replace(11, 4, fmt_f(v, 4, 1));
            out += rec.substr(0, 19) + "\r\n";
        } else {
            std::size_t pos = 0;
            while ((pos = r.find("\\ask", pos)) != std::string::npos) {
                float v = next_ask < spaces.ask_values.size() ? spaces.ask_values[next_ask] : 0.0f;
                ++next_ask;
                if (v == 0) {
                    drop_ask(pos, r);
                } else {
                    putast(v, pos, r);
                    pos += 5;
                }
            }
            out += trimmed(r) + "\r\n";
        }
        if (literal_pending && r.size() >= 8 && r.compare(1, 7, "readmod") == 0) {
            literal_pending = false;
            job.unit16.rewind();
            for (int i = 0; i < 1000 && moveln(job.unit16, out); ++i) {
            }
        }
    }

    stage_output(job, output_file(path, job_name + ".tex"), out);
}

}  // namespace zuv
