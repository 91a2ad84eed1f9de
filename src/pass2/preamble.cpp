/*
 * Builds the TeX lines that set up the score before its music, and the clef and meter lines that
 * later changes need. topfile and wsclef update the shared state first and test writes_tex
 * afterwards, so measuring runs carry the same spacing and clefs as the writing run. topfile also
 * copies the staves of each instrument into p2tex.inst_staff_now, where wsclef looks up the owner
 * of a staff, so it has to run before any clef change. Clefs are kept as characters, either
 * letters or digits, and numclef turns both into the number that is written.
 */
#include "pass2/preamble.h"

#include <cmath>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "texout/sink.h"
#include "texout/usertext.h"

namespace zuv {

namespace {

int nearest(float x) { return static_cast<int>(std::lround(x)); }

// A number in 1 character up to 9, in 2 above.
std::string one_or_two(int v) { return fmt_i(v, v <= 9 ? 1 : 2); }

// "\setstaffs3", or "\setstaffs{12}" from instrument 10 on.
std::string inst_macro(const char* name, int i) {
    // A single digit can follow the macro name directly, but TeX takes only one token as an
    // unbraced argument, so 12 needs braces.
    return i <= 9 ? std::string(name) + fmt_i(i, 1) : std::string(name) + "{" + fmt_i(i, 2) + "}";
}

}  // namespace

int numclef(char clef) {
    switch (clef) {
        case 't': return 0;
        case 's': return 1;
        case 'm': return 2;
        case 'a': return 3;
        case 'n': return 4;
        case 'r': return 5;
        case 'b': return 6;
        case 'f': return 9;
        case '7':
        case '9': return 9;
        default: break;
    }
    // Digits are clefs already recorded by number, as wsclef does; '8' and unknown letters fall
    // through to -1.
    if (clef >= '0' && clef <= '6') return clef - '0';
    return -1;
}

void wgmeter(Job& job, int num, int den) {
    if (den == 0) return;
    std::string line;
    // A positive numerator gives a plain fraction, so 6 and 8 become \meterfrac{6}{8}. A negative
    // one selects the \meterfracS form with its sign dropped, so -3 and 4 become
    // \meterfracS{3}{4}. With zero the denominator only chooses a symbol, and above 7 nothing is
    // written.
    if (num >= 1) {
        line = "\\generalmeter{\\meterfrac{" + fmt_i(num, num <= 9 ? 1 : 2) + "}{" + one_or_two(den) + "}}%";
    } else if (num < 0) {
        line = "\\generalmeter{\\meterfracS{" + fmt_i(-num, 1) + "}{" + fmt_i(den, 1) + "}}%";
    } else if (den <= 4) {
        line = "\\generalmeter{\\meterN" + fmt_i(den, 1) + "}%";
    } else if (den == 5) {
        line = "\\generalmeter\\allabreve%";
    } else if (den == 6) {
        line = "\\generalmeter\\meterC%";
    } else if (den == 7) {
        line = "\\generalmeter\\meterIIIS%";
    } else {
        return;
    }
    texline(job, line);
}

void topfile(Job& job, const std::string& job_name, int job_len, int staff_count, const ClefChars& clef_chars,
             int noinst, int musicsize, float interstaff, int print_meter_num, int print_meter_den,
             int& large_interstaff, float after_rule_skip_pt, int tex_slurs) {
    Pass2Tex& t = job.p2tex;
    Pass2Bar& b = job.p2bar;
    // Above 20 the \Interligne form is used and the effective value becomes 10, the same number as
    // in the \interstaff{10} written below; keep_interstaff holds on to the wide value instead.
    if (interstaff > 20 && !t.keep_interstaff) {
        large_interstaff = 1;
        b.effective_interstaff = 10;
    } else {
        large_interstaff = 0;
        b.effective_interstaff = interstaff;
    }
    t.large_interstaff = large_interstaff;
    for (int i = 1; i <= noinst && i <= kMaxInstruments; ++i) t.inst_staff_now[i] = job.header2.inst_staff_count[i];
    // Everything above is needed in measuring runs too; below there is only text, and the name
    // lengths that go with it.
    if (!writes_tex(job)) return;

    // The length is clamped to 0 up to the size of the name, so a negative job_len gives an empty
    // name and one too large gives the whole name.
    std::string name = job_name.substr(0, static_cast<std::size_t>(std::max(0, std::min<int>(job_len, static_cast<int>(job_name.size())))));
    texline(job, std::string(17, '%'));
    texline(job, "%");
    texline(job, "% " + name + ".tex");
    texline(job, "%");
    texline(job, std::string(16, '%'));
    texline(job, "\\input musixtex");
    texline(job, "\\input zuv");
    texline(job, "\\input musixead");
    if (tex_slurs == 0) texline(job, "\\input musixps");
    switch (musicsize) {
        case 20: texline(job, "\\normalmusicsize%"); break;
        case 16: texline(job, "\\smallmusicsize%"); break;
        case 24:
            texline(job, "\\largemusicsize%");
            texline(job, "\\def\\meterfont{\\meterlargefont}%");
            break;
        case 29:
            texline(job, "\\Largemusicsize%");
            texline(job, "\\def\\meterfont{\\meterLargefont}%");
            break;
        default: break;
    }
    texline(job, "\\nopagenumbers");
    texline(job, "\\tracingstats=2\\relax");
    texline(job, "\\hsize=" + fmt_i_fit(nearest(t.page_width_pt), 3) + "pt");
    // The added 0.1 keeps a height just under a whole number from being cut down a point: 739.95
    // becomes 740.05 and is written as 740. The digit count comes from the same sum, here log10 of
    // about 2.87, so 3 digits.
    float height = t.page_height_pt + 0.1f;
    int digits = static_cast<int>(std::log10(height)) + 1;
    texline(job, "\\vsize" + fmt_i(static_cast<int>(height), digits) + "pt");
    if (t.start_key == 3 && staff_count >= 1 && clef_chars[staff_count] == 't')
        texline(job, "\\def\\raisebarno{4.5\\internote}");
    texline(job, "\\def\\nbinstruments{" + one_or_two(noinst) + "}");

    int staff = 0;
    for (int i = 1; i <= noinst && i <= kMaxInstruments; ++i) {
        int s = job.header2.inst_staff_count[i];
        texline(job, inst_macro("\\setstaffs", i) + fmt_i(s, 1));
        std::string clefs;
        // staff counts the staves of the instruments before this one, so staff + k is the k-th
        // staff of this one. Clefs 'b' and 't' give "60", written as \setclef1{60} for instrument
        // 1.
        for (int k = 1; k <= s && staff + k <= kMaxStaves; ++k) clefs += fmt_i(numclef(clef_chars[staff + k]), 1);
        if (s != 1) clefs = "{" + clefs + "}";
        texline(job, inst_macro("\\setclef", i) + clefs);
        staff += s;
        const std::string& inst = job.header2.inst_name[i];
        // At least 1, so the padded name is never an empty text.
        int len = std::max(1, lenstr(inst, 79));
        t.inst_name_len[i] = len;
        std::string text = user_tex_text(padded(inst, static_cast<std::size_t>(len)));
        if (i <= 9)
            texline(job, "\\setname" + fmt_i(i, 1) + "{" + text + "}");
        else
            texline(job, "\\setname{" + fmt_i(i, 2) + "}{" + text + "}");
    }

    texline(job, "\\generalsignature{" + fmt_i(t.start_key, 2) + "}%");
    wgmeter(job, print_meter_num, print_meter_den);
    // The indentation is a fraction of the page width, rounded to whole points: 0.05 of 524 is
    // 26.2, written as 26.
    int p = nearest(b.indent_fraction * t.page_width_pt);
    texline(job, "\\parindent " + fmt_int(p) + "pt");
    texline(job, "\\elemskip1pt\\afterruleskip" + fmt_f(after_rule_skip_pt, 5, 3) + "pt\\beforeruleskip0pt\\relax");
    if (large_interstaff) {
        texline(job, "\\stafftopmarg0pt\\staffbotmarg5\\Interligne\\interstaff{10}\\relax");
    } else {
        // As wide as the page-start form: a kept wide spacing may reach 100 and more.
        int width = interstaff < 9.95f ? 3 : (interstaff < 99.95f ? 4 : 5);
        // The width limits sit where rounding to one decimal adds a digit: 9.94 is written as 9.9
        // in 3 characters, but 9.96 as 10.0 in 4.
        texline(job, "\\stafftopmarg0pt\\staffbotmarg0pt\\interstaff{" + fmt_f_fit(interstaff, width, 1) + "}\\relax");
    }
    if (staff_count == 1) texline(job, "\\nostartrule");
    texline(job, "\\readmod{" + name + "}");
    if (b.xtuplet_defs) {
        texline(job, "\\input tuplet\\def\\xnumt#1#2#3{\\zcharnote{#2}{~}\\def\\tuplettxt{\\smalltype\\it{#3}\\/\\/}}%");
        texline(job, "\\let\\ovbkt\\uptuplet\\let\\unbkt\\downtuplet%");
    }
    // Opens the music, so the staff, clef, key and meter settings must all stand before it.
    texline(job, "\\startmuflex\\startpiece\\addspace\\afterruleskip%");
}

void wsclef(Job& job, int staff, int noinst, ClefChars& clef_chars, int clef) {
    // Recorded before the writing test. Numbers above 6 are all stored as '9', which numclef reads
    // back as 9.
    clef_chars[staff] = clef <= 6 ? static_cast<char>('0' + clef) : '9';
    if (!writes_tex(job)) return;
    int total = 0;
    int inst = 0;
    for (int i = 1; i <= noinst && i <= kMaxInstruments; ++i) {
        total += job.p2tex.inst_staff_now[i];
        // The running total is the last staff of instrument i, so the first total to reach the
        // staff marks its owner.
        if (total >= staff) {
            inst = i;
            break;
        }
    }
    if (inst == 0) {
        console_empty(job);
        console_line_and_stop(job, "Should not be here in wsclef!");
    }
    std::string prefix = inst_macro("\\setclef", inst);
    int s = job.p2tex.inst_staff_now[inst];
    if (s == 1) {
        texline(job, prefix + clef_chars[staff] + "%");
        return;
    }
    std::string digits;
    // The line covers all staves of the instrument, so unchanged clefs are repeated. With 1 and 2
    // staves, a change on staff 2 stops at total 3 with s = 2, and k runs over staves 2 and 3.
    for (int k = total - s + 1; k <= total; ++k) digits += fmt_i(numclef(clef_chars[k]), 1);
    texline(job, prefix + "{" + digits + "}%");
}

void clefsym(std::uint32_t flags4, std::string& text, int& len, int& clef) {
    static constexpr char kSecond[8] = {'2', '0', '2', '4', '6', '4', '6', '0'};
    clef = igetbits(flags4, nf4::kClefNumber);
    // The clef number indexes eight entries, so it must stay within 0 to 7. Eight characters of
    // macro name and two digits make the length of 10; clef 6 gives \zuvclef66.
    text = std::string("\\zuvclef") + static_cast<char>('0' + clef) + kSecond[clef];
    len = 10;
}

}  // namespace zuv
