// Pass-2 state shared by the TeX writers: whether this run writes, the text
// helpers' switches, and the values of the current system and bar.
#pragma once

#include <string>
#include <vector>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

// Shared record `comlast`: whether this run of pass 2 is the one that writes
// the TeX file. The layout optimiser's measuring runs clear it; the TeX text
// sink then drops every line, and the readers and writers that would only
// produce output skip their work.
struct Comlast {
    bool is_last_pass = true;  // only the writing run of pass 2 writes TeX text
};

// Shared record `comoct`: the octave state of the note letters. A note's
// letter is written relative to the octave of the letter before it; the note
// text helpers keep this up to date, and each writer of a note sets it from
// the staff's middle line before its first letter.
struct Comoct {
    int octave_state = 0;  // octave of the last note letter written
};
// Shared record `combc`: the stem rule's switch for a bass staff's middle
// line, toggled by the "B" symbol and read by the stem and slur direction rules.
struct Combc {
    int mid_line_stem_up = 1;  // a note on a bass staff's middle line counts as below it
};

// Values of the current system and bar that beams, notes and bars read.
struct Pass2Bar {
    float stem_length = 6.0f;            // levels
    float beam_spread_limit = 8.2f;      // beam_consts
    float shortest_stem = 3.9f;
    float slope_scale = 1.0f;            // musicsize * 2.98156 / page_width_pt * sys_units
    int system_counter = 0;
    float indent_fraction = 0;
    bool has_figures = false;
    int figure_drop = 4;                 // of the current system
    bool xtuplet_defs = false;           // option AT
    float notehead_width_pt = 0;         // from the hand-over
    float points_per_unit = 0;           // of the current system
    // Written spacing units per spacing unit of the current system: below 1
    // only for a system so full that musixflx could not set it as one line.
    float elastic_scale = 1;
    bool uses_musixpoi = false;          // shared record `compoi`
    bool uses_musixbbm = false;          // shared record `combbm`
    float effective_interstaff = 0;
    int beam_meter_kind = 1;
    int beam_groups = 1;

    // Beam grouping, note output and beams.
    int cur_event = 0;                   // the time-list event being written (set by the bar assembly)
    // Voice 1 notes of the block that carry a figure (set by the pass-2 reader).
    OneBased<bool, kMaxNotes + 1> note_has_figure{};  // per note of voice 1, as the note tables
};

// Values the preamble writer reads and the ones it leaves for the rest of pass 2
// (effective_interstaff, uses_musixpoi/bbm, xtuplet_defs and indent_fraction are in Pass2Bar).
struct Pass2Tex {
    // Inputs (from the header and the pass-1 hand-over).
    int start_key = 0;
    float page_width_pt = 524;
    float page_height_pt = 740;
    float after_rule_skip_pt = 0;
    bool keep_interstaff = false;   // option Av in the first block
    OneBased<int, kMaxInstruments> inst_staff_now{};  // current staves of each instrument

    // Outputs.
    int large_interstaff = 0;       // 1: the \Interligne form of staff spacing
    OneBased<int, kMaxInstruments> inst_name_len{};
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

// A movement break ("L ... M"): the values of its options.
struct MovementRequest {
    int system = 0;                  // the system it starts (the number of its "L")
    int param = 0;                   // the number after "+"
    float indent = -1;               // below -0.1: unchanged
    int continue_bars = 0;           // letter "c"
    int rename = 0;                  // "r+" 1, "r-" -1, none 0
    int noinst = 0;                  // "n": new instrument list
    OneBased<int, kMaxInstruments> inst{};
    std::string clefs;               // one clef code per staff of the new list
};

// Requests of the page, movement, text and option symbols, read in pass 2 and
// acted on by the pass-2 driver.
struct Pass2Options {
    // "L ... M": movement request.
    int movement_pending = 0;
    MovementRequest movement;        // the request in force
    std::vector<MovementRequest> movement_later;  // the block's further movement breaks, in order
    int movement_read_at = -1;       // bars started before the block that asked for the request
    int forced_system = 0;           // "L" n
    int forced_page = 0;             // "L n P p"

    // "P": page numbers.
    int pagenum_given = 0;
    int pagenum_first = 0;           // the digits
    char pagenum_side = ' ';         // "l", "r" or blank
    std::string pagenum_text;        // after "c": the running header text

    // "h", "l" text lines: the next input line, with the letter and its sign.
    int text_line_count = 0;
    OneBased<char, kMaxTextLines> text_line_kind{};  // 'h' header, 'l' lyric
    OneBased<int, kMaxTextLines> text_line_offset{};
    OneBased<std::string, kMaxTextLines> text_line{};
    bool under_volta = false;  // a volta opens at or runs over the bar being written: its heading goes above it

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
    // Interstaff scale: "AI" after the first block, for the next page only:
    // its factor over the page factor of "Ai" that pass 1 applied (-1: none).
    float interstaff_scale_num = -1, interstaff_scale_den = 1;
    int option_o = 0;          // Ao
    int large_spacing = 1;     // toggled by every Av
    OneBased<char, kMaxStaves> small_staff{};  // AS: '0' small, '-' normal
    int ps_slurs = 0;          // Ap
    int ps_linebreak = 0;      // Ap with l
    int ps_header = 0;         // Ap with h: \special{header=psslurs.pro}
    int ps_slur_adjust = 0;    // Ap+s 1, Ap-s -1
    int ps_tie_adjust = 0;     // Ap+t 1, Ap-t -1
    int ps_h_option = 0;       // Ap+h 1, Ap-h -1
    int ps_c_option = 0;       // Ap+c 1, Ap-c -1
    int kbdrests = 0;          // AK toggles keyboard rests (shared record `comkbdrests`)
};

// The next waiting movement break is put in force.
inline void next_movement_request(Pass2Options& o) {
    o.movement_pending = 1;
    o.movement = o.movement_later.front();
    o.movement_later.erase(o.movement_later.begin());
}

}  // namespace zuv
