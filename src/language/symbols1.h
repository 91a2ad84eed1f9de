// Pass-1 checks of the block, layout and option symbols and of the
// note-attached symbols. g1etnote calls these with the symbol's first
// character just read (job.scan1.column at it); each returns with the column
// at the blank that ends the symbol, or at 128 when it consumed the rest of
// the line (or a following text line).
#pragma once

namespace zuv {

struct Job;

// Block, layout and option symbols.
void g1et_barline(Job& job);      // "|"
void g1et_meter(Job& job);        // "m"
void g1et_key(Job& job);          // "K"
void g1et_clef(Job& job);         // "C"
void g1et_repeat(Job& job);       // "R"
void g1et_volta(Job& job);        // "V"
void g1et_linebreak(Job& job);    // "L"
void g1et_pagenum(Job& job);      // "P"
void g1et_title(Job& job);        // "T"
void g1et_sizetext(Job& job);     // "h", "l", "w"
void g1et_systems(Job& job);      // "S"
void g1et_minspace(Job& job);     // "W"
void g1et_options(Job& job);      // "A"
void g1et_midi(Job& job);         // "I"

// Note-attached symbols.
void g1et_ornament(Job& job);     // "o"
void g1et_slur(Job& job);         // "s", "t", "(", ")", "{", "}"
void g1et_beam_start(Job& job);   // "["
void g1et_beam_end(Job& job);     // "]"
void g1et_figure(Job& job);       // digit, "#", "-", "n", "x", "_"
void g1et_grace(Job& job);        // "G"
void checkdyn(Job& job);          // "D"
void g1etx(Job& job);             // "X"
void g1et_arpeggio(Job& job);     // "?"
void chklit(Job& job);            // "\"

}  // namespace zuv
