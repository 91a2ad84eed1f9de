// Pass-2 state that the TeX writers share: the writing-run switch, the
// preamble's results, the text helpers' little state, and the page, movement,
// title and option requests that the pass-2 reader collects for the driver.
#pragma once

#include <array>
#include <string>

#include "common/limits.h"

namespace zuv {

// Shared record `comlast`: only the run with is_last_pass set writes TeX text.
struct Comlast {
    bool is_last_pass = false;
};

// Values the preamble writer reads and the ones it leaves for the rest of pass 2.
struct Pass2Tex {
    // Inputs (from the header and the pass-1 hand-over).
    int start_key = 0;
    float page_width_pt = 524;
    float page_height_pt = 740;
    float indent_fraction = 0;
    float after_rule_skip_pt = 0;
    bool xtuplet_defs = false;      // option AT
    bool keep_interstaff = false;   // option Av in the first block
    std::array<int, kMaxInstruments + 1> inst_staff_now{};  // current staves of each instrument

    // Outputs.
    int large_interstaff = 0;       // 1: the \Interligne form of staff spacing
    float effective_interstaff = 0;
    std::array<int, kMaxInstruments + 1> inst_name_len{};
    bool uses_musixpoi = false;     // set by note output
    bool uses_musixbbm = false;     // set by beams of more than four lines
};

// Shared record `comoct`: octave of the last note letter written by notefq.
struct Comoct {
    int octave_state = 0;
};

// Shared record `combc`: a note on a bass staff's middle line counts as below it.
struct Combc {
    int mid_line_stem_up = 1;
};

// Shared record `comtitl`: the title block of the "T" symbols.
struct Comtitl {
    int title_pending = 0;
    std::string title_inst_text = std::string(120, ' ');
    std::string title_text = std::string(120, ' ');
    std::string title_composer_text = std::string(120, ' ');
    int title_level = 0;
    int title_offset_default = 16;  // the hand-over's title offset, added to the Tt number
};

constexpr int kMaxTextLines = 20;  // header and lyric lines waiting for the driver

// Requests of the page, movement, text and option symbols, read in pass 2 and
// acted on by the pass-2 driver.
struct Pass2Options {
    // "L ... M": movement request.
    int movement_pending = 0;
    int movement_param = 0;          // the number after "+"
    float movement_indent = -1;      // below -0.1: unchanged
    int movement_continue_bars = 0;  // letter "c"
    int movement_rename = 0;         // "r+" 1, "r-" -1, none 0
    int movement_noinst = 0;         // "n": new instrument list
    std::array<int, kMaxInstruments + 1> movement_inst{};
    std::string movement_clefs;      // one clef code per staff of the new list
    int forced_system = 0;           // "L" n
    int forced_page = 0;             // "L n P p"

    // "P": page numbers.
    int pagenum_given = 0;
    int pagenum_first = 0;           // the digits
    char pagenum_side = ' ';         // "l", "r" or blank
    std::string pagenum_text;        // after "c": the running header text

    // "h", "l" text lines: the next input line, with the letter and its sign.
    int text_line_count = 0;
    std::array<char, kMaxTextLines + 1> text_line_kind{};  // 'h' header, 'l' lyric
    std::array<int, kMaxTextLines + 1> text_line_offset{};
    std::array<std::string, kMaxTextLines + 1> text_line{};

    // "W": minimum space of the current bar.
    float min_space = 0;
    // "B" toggles combc.mid_line_stem_up; "S" sizes were settled by pass 1.

    // "A" options.
    int rel_accidentals = 0;   // Ar: MIDI accidentals relative to the key
    int option_b = 0;          // Ab
    int option_s = 0;          // As: no big accidental glyphs
    int option_d = 0;          // Ad: automatic dot shifts
    int equal_spacing = 0;     // Ae
    float option_I = 0;        // AI and its number
    float option_a = 0;        // Aa and its number
    float option_i = 0;        // Ai and its number
    int option_o = 0;          // Ao
    int large_spacing = 1;     // toggled by every Av
    std::array<char, kMaxStaves + 1> small_staff{};  // AS: '0' small, '-' normal
    int ps_slurs = 0;          // Ap
    int ps_linebreak = 0;      // Ap with l
    int ps_header = 0;         // Ap with h: \special{header=psslurs.pro}
    int ps_slur_adjust = 0;    // Ap+s 1, Ap-s -1
    int ps_tie_adjust = 0;     // Ap+t 1, Ap-t -1
    int ps_h_option = 0;       // Ap+h 1, Ap-h -1
    int ps_c_option = 0;       // Ap+c 1, Ap-c -1
    int kbdrests = 0;          // AK toggles keyboard rests (shared record `comkbdrests`)
};

}  // namespace zuv
