/*
 * Builds the TeX titles call for a page top, its spaces scaled from the page's fill and formatted
 * by writflot. Writing a pending block uses it up: its texts are blanked and its flag cleared, so
 * a later call without a new request writes the fill alone.
 */
#include "pass2/titles.h"

#include <cmath>

#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "texout/sink.h"
#include "texout/usertext.h"

namespace zuv {

void writflot(float x, std::string& text) {
    // The limits sit where rounding to one decimal adds a digit: 9.96 becomes 10.0 and needs four
    // characters.
    int w = x < 0.95f ? 2 : (x < 9.95f ? 3 : 4);
    text += fmt_f_fit(x, w, 1);
}

void puttitle(Job& job, int default_level, float page_fill, float fill_unit, float inst_space, float title_space,
              float composer_space, int staff_count, int large_interstaff, const std::string& staff_sep) {
    Comtitl& t = job.comtitl;
    bool large = large_interstaff && job.p2opt.large_spacing;
    bool pending = t.title_pending != 0;
    if (!writes_tex(job)) {
        t.title_pending = 0;
        return;
    }
    std::string line = "\\znotes";
    // One separator fewer than there are staves, starting at index 1; three staves take entries 1
    // and 2.
    for (int s = 1; s < staff_count; ++s) line += staff_sep[static_cast<std::size_t>(s)];
    line += "\\zcharnote{";
    int level = pending ? t.title_level : default_level;
    if (large) level = 16;
    line += fmt_int(level) + "}{\\titles{";
    // A zero fill_unit makes every space 0 unless large is set. With page_fill 12 and fill_unit 4,
    // p is 3, so a factor of 2 gives 6.0.
    float p = fill_unit != 0 ? page_fill / fill_unit : 0;
    writflot(large ? 2.0f : p * fill_unit, line);
    if (!pending) {
        line += "}{}{0}{}{0}{}{0}}\\en%";
        texline(job, line);
        return;
    }
    auto spacing = [&](float factor) { return large ? 2.0f : p * factor; };
    line += "}{";
    if (lenstr(t.title_inst_text, 120) > 0) {
        line += user_tex_text(trimmed(t.title_inst_text)) + "}{";
        writflot(spacing(inst_space), line);
    } else {
        line += "}{0";
    }
    t.title_inst_text.assign(120, ' ');
    texline(job, line + "}%");

    std::string second = "{";
    // A missing title only warns; its argument stays empty and the block is still written.
    if (lenstr(t.title_text, 120) == 0) {
        console_empty(job);
        log_line(job, "");
        printl(job, "WARNING");
        printl(job, "  In a title block, you have specified instrument and/or");
        printl(job, "  composer but no title for the piece.");
    } else {
        second += user_tex_text(trimmed(t.title_text).substr(0, 126));
    }
    second += "}{";
    bool no_composer = lenstr(t.title_composer_text, 120) == 0;
    float ts = spacing(title_space);
    // Without a composer the title's space is doubled, except under large, where it stays 2.0.
    writflot(no_composer && !large ? 2 * ts : ts, second);
    second += "}{";
    if (!no_composer) {
        second += user_tex_text(trimmed(t.title_composer_text)) + "}{";
        writflot(spacing(composer_space), second);
    } else {
        second += "}{0";
    }
    t.title_composer_text.assign(120, ' ');
    texline(job, second + "}}\\en%");
    t.title_pending = 0;
}

}  // namespace zuv
