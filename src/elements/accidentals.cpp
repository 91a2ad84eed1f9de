#include "elements/accidentals.h"

#include <cstdlib>

#include "bar/texhelpers.h"
#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"

namespace zuv {

std::string accsym(Job& job, int code) {
    switch (code) {
        case 1: return "fl";
        case 2: return "sh";
        case 3: return "na";
        case 5: return "dfl";
        case 6: return "dsh";
        default:
            console_line(job, "bad accidental: " + fmt_int(code));
            return "";
    }
}

void doacc(Job& job, int hshift, int vshift_field, std::string& text, std::uint32_t accid_word, int level, int middle,
           bool cautionary) {
    bool shifted = hshift != -107;
    if (shifted) {
        float amount = static_cast<float>(std::abs(hshift)) * 0.05f;
        text += hshift < 0 ? "\\loffset{" : "\\roffset{";
        text += fmt_f(amount, amount >= 1 ? 4 : 3, 2) + "}{";
    }
    text += "\\";
    if (btest(accid_word, 3)) text += "big";
    if (cautionary) text += "c";
    text += accsym(job, igetbits(accid_word, 3, 0));
    int drawn = vshift_field != 0 ? level + vshift_field - 32 : level;
    std::string note = notefq(job, drawn, middle);
    addblank(note);
    text += note;
    if (shifted) text += "}";
}

void main_note_accidental(Job& job, int j, int middle, std::string& text) {
    const All& a = job.all;
    int v = a.ivx;
    std::uint32_t f3 = a.note_flags_3[v][j];
    int code = igetbits(f3, 3, nf3::kAccid);
    if (code == 0 || btest(f3, nf3::kOptI) || btest(a.note_flags_5[v][j], nf5::kRest)) return;
    int hfield = igetbits(f3, 7, nf3::kAccHShift);
    int hshift = hfield == 0 ? -107 : hfield - 107;
    int vfield = igetbits(f3, 6, nf3::kAccVShift);
    doacc(job, hshift, vfield, text, f3 & 15u, a.note_level[v][j], middle, btest(a.note_flags_5[v][j], nf5::kOptC));
}

}  // namespace zuv
