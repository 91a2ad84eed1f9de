// Pass-1 parsing state: what g1etnote reads and checks, and what the pass-1
// driver and the spacing model read back after each block.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

// Shared record `c1omget`: pass-1 reading state.
struct C1omget {
    int line_no = 0;              // number of the stored line being parsed
    int include_line_total = 0;   // lines inserted by include files in this run of pass 1
    int include_start_line = 0;   // store line index where the latest insertion began
    int store_char_total = 0;     // characters held in the store

    // Header values as pass 1 uses them (the body may change nsyst, npages, musicsize).
    int staff_count = 0;
    int npages = 0;
    int nsyst = 0;
    int musicsize = 0;
    int noinst = 0;
    bool clef1_treble = false;

    // Block position.
    int iv = 1;                   // current staff
    int ivx = 1;                  // current voice
    int ibarcnt = 0;              // bars completed in earlier blocks
    int block_bar_count = 0;      // bars completed so far in this block
    int bar_number_offset = 0;    // 1 when the piece starts with a pickup bar
    int lenbar = 0;               // length of the current bar, 64ths
    int pickup_len = 0;
    int full_bar_length = 0;
    bool first_block = true;
    bool end_of_input = false;
    int last_dur_code = 0;        // last duration code given (carries over)
    int transposition = 0;        // diatonic steps
    int key_offset = 0;

    // Open-state flags tested at the end of each voice.
    bool forced_beam_open = false;
    bool user_shift_on = false;
    bool rep_orn_on = false;
    bool sticky_shrink_on = false;
    bool clef_waiting = false;
    std::uint32_t cresc_open = 0, decresc_open = 0;  // open hairpins, one bit per voice

    // Once-per-block flags.
    bool key_change_seen = false;
    bool volta_seen = false;
    int volta_count = 0;          // voltas of the block so far
    bool segno_seen = false;
    bool mbrest_seen = false;
    int mbrest_len = 0;           // the block's multibar rest, in bars
    int mbrest_bar = 0;           // bar of the block holding it (0: none)
    int mbrest_mismatch = 0;
    bool block_starts_with_meter = false;

    // Switches of the body.
    bool figures_in_block = false;   // g1etnote result: the block holds figures
    bool figure_switch = true;       // "F" turns off figures marking the block
    bool ao_flag = false;            // set by option "Ao"
    bool keep_interstaff = false;    // toggled by option "Av" in the first block; read by the preamble
    bool ps_slurs = false;           // option "Ap": PostScript slurs
    bool xtuplet_defs = false;       // option "AT" anywhere; the preamble loads the tuplet macros
    int last_line_break = 0;         // system number of the latest "L"
    int last_page_break = 0;         // page number of the latest forced page break
    char last_nonblank = ' ';        // last non-blank character read in the body
    int text_line_taken = 0;         // stored line last taken whole as a symbol's text ("T", "h", "l")

    // Fields added for the note, rest, chord and xtuplet parser (g1etnote).
    bool block_has_content = false;  // a symbol has been read in the current block
    bool pickup_bar_open = false;    // the current voice is still in the pickup bar
    bool shift_bar_ended = false;    // a bar ended while a user-defined group shift was on
    bool mbrest_in_voice = false;    // the current voice has had its multibar rest
    int chord_note_count = 0;        // chord notes of the block (pass 2 keeps a record of each)
    int parse_lenbar = 0;            // lenbar as the parser left it at the end of the last block
    int running_level = 35;          // level of the last note or chord note, as pass 2 will read it (a block starts it)
    // Per staff and voice line (1 first, 2 second voice): the running level at the voice's last "/".
    OneBased<OneBased<int, 2>, kMaxStaves> saved_level{};
    // Per voice: the last note was a whole-bar rest ("rp", or a bare "r" after one).
    OneBased<bool, kMaxVoices> last_was_bar_rest{};

    // Fields added for the block, layout, option and note-attached symbol checks.
    bool midi_macro_recording = false;                // a MIDI macro is being recorded ("IMR")
    OneBased<bool, kMaxMacros> midi_macro_recorded{};  // MIDI macro n has been recorded
};

// Shared record `a1ll`: pass-1 note data of the current block, and the time
// list of the bar being spaced.
struct A1ll {
    OneBased<int, kMaxStaves> nvmx{};                    // voices on each staff (1 or 2)
    OneBased<OneBased<int, 2>, kMaxStaves> ivmx{};     // voice number of voice j of a staff
    OneBased<int, kMaxVoices> nn{};                      // notes so far in the block
    OneBased<int, kMaxVoices> voice_time{};              // time so far in the block, 64ths
    OneBased<OneBased<int, kMaxNotes + 1>, kMaxVoices> note_dur{};
    OneBased<OneBased<bool, kMaxNotes + 1>, kMaxVoices> note_is_rest{};
    OneBased<OneBased<std::uint32_t, kMaxNotes + 1>, kMaxVoices> pass1_flags{};
    // Notes of each voice up to the end of each bar of the block (bar 0 holds 0).
    // Notes up to the end of each bar of the block; entry 0 holds 0 (no bar yet).
    OneBased<ZeroBased<int, kMaxBlockBars + 1>, kMaxVoices> block_note_count{};
    // The voices 1..voices_in_use may hold notes since their tables were
    // last cleared; the tables of the others are all clear.
    int voices_in_use = 0;

    // Time list of the bar being spaced (up to 200 events).
    int event_count = 0;
    OneBased<int, kMaxEvents> event_voice{};
    OneBased<int, kMaxEvents> event_note{};
    OneBased<float, kMaxEvents> event_time{};
    OneBased<float, kMaxEvents> event_gap{};
    OneBased<float, kMaxEvents> event_dur{};
    OneBased<int, kMaxVoices> bar_note_count{};
    int block_bar = 0;  // index of the bar being spaced within the block
};

// Bits of pass1_flags.
constexpr int kXtupletDoubled = 18;  // this xtuplet note counts as two units
constexpr int kXtupletDotted = 27;   // this xtuplet note is dotted; the next is halved

}  // namespace zuv
