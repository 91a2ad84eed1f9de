#include "elements/figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

constexpr float kTolerance = 0.001f;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A shift in note spacings: 2 decimals, as wide as its size needs.
std::string spacings(float x) {
    float m = std::fabs(x);
    int w = m > 9.995f ? 6 : m > 0.995f ? 5 : m > 0.0001f ? 4 : 3;
    return fmt_f(x, w, 2);
}

// True when figure k follows a voice-1 note of the bar being written.
bool in_current_bar(const Job& job, int k) {
    const All& a = job.all;
    int b = a.bar_in_block;
    int note = std::max(job.comfig.fig_note[k], 1);
    return note > a.bar_end_note[1][b - 1] && note <= a.bar_end_note[1][b];
}

// Writes the figures of the bar not yet written whose time lies in [from, limit),
// placed from the text position at time `cursor` of a segment with gap `gap`.
void write_between(Job& job, float from, float limit, float cursor, float gap, OutLine& line) {
    Comfig& f = job.comfig;
    for (int k = 1; k <= f.fig_count; ++k) {
        if (f.fig_done[k] || !in_current_bar(job, k)) continue;
        float t = f.fig_time[k];
        if (t < from || t >= limit) continue;
        float offset = gap > 0 ? (t - cursor) / gap : 0;
        std::string text;
        putfig(job, k, offset, text);
        addstr(job, text, line);
        f.fig_done[k] = 1;
    }
}

}  // namespace

std::string figure_chars(std::string_view figure) {
    std::string out;
    bool after_macro = false;  // what was written last is a macro name
    for (std::size_t i = 0; i < figure.size(); ++i) {
        char c = figure[i];
        bool before_digit = i + 1 < figure.size() && is_digit(figure[i + 1]);
        switch (c) {
            case '#': out += before_digit ? "\\fsmsh" : "\\sharpfig"; break;
            case '-': out += before_digit ? "\\fsmfl" : "\\flatfig"; break;
            case 'n': out += before_digit ? "\\fsmna" : "\\natfig"; break;
            default:
                // A letter straight after a macro name would become part of it.
                if (after_macro && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) out += ' ';
                out += c;
                after_macro = false;
                continue;
        }
        after_macro = true;
    }
    return out;
}

void putfig(Job& job, int k, float offset, std::string& text) {
    std::string figure = trimmed(job.comfig.fig_text[k]);
    bool shifted = std::fabs(offset) > 0.0001f;
    if (shifted) text += "\\off{" + spacings(offset) + "\\noteskip}";
    // A figure that starts with an extension line continues the previous one.
    bool continued = !figure.empty() && figure[0] == '_';
    text += (continued ? "\\ContFigu{" : "\\Figu{") + figure_chars(figure) + "}";
    // The figure macro takes no room: the notes go on from where they were.
    if (shifted) text += "\\off{" + spacings(-offset) + "\\noteskip}";
}

void figures_before(Job& job, float limit, float cursor, float gap, OutLine& line) {
    write_between(job, std::numeric_limits<float>::lowest(), limit - kTolerance, cursor, gap, line);
}

void figure_at_note(Job& job, float t, OutLine& line) {
    write_between(job, t - kTolerance, t + kTolerance, t, 1, line);
}

}  // namespace zuv
