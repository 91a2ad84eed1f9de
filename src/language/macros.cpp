#include "language/macros.h"

#include "common/job.h"
#include "common/text.h"

namespace zuv {

void macro_next_line(Job& job, std::string& line) {
    Commac& m = job.commac;
    C1ommac& p = job.c1ommac;
    const Inbuff& s = job.inbuff;
    int n = m.macro_id;
    int first = 0;  // 1-based store position of the first character to deliver
    if (p.macro_play_line == p.macro_start_line[n]) {
        first = p.macro_start_pos[n];
        p.macro_play_base = p.macro_start_pos[n] - p.macro_start_col[n];
    } else {
        if (p.macro_play_line > p.macro_end_line[n]) {
            m.macro_playing = 0;
            m.macro_play_ended = 1;
            return;
        }
        p.macro_play_base += s.store_line_len[p.macro_play_line - 1];
        first = p.macro_play_base + 1;
    }
    int last = p.macro_play_line == p.macro_end_line[n] ? p.macro_end_pos[n]
                                                        : p.macro_play_base + s.store_line_len[p.macro_play_line];
    std::string text;
    if (last >= first && first >= 1)
        text = s.store_text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    line = padded(text, kLineLen);
    p.macro_play_line += 1;
}

// The checks and recording bookkeeping of macro commands.
void setmac(Job&) {}
int m1rec1(Job&, const std::string&, int) { return 0; }
int mrec1(Job&, const std::string&, int) { return 0; }
int ntindex(const std::string& text, char target, int len) {
    for (int i = 1; i <= len && i <= static_cast<int>(text.size()); ++i)
        if (text[static_cast<std::size_t>(i - 1)] == target) return i;
    return 0;
}

}  // namespace zuv
