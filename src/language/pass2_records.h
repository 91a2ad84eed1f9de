// Side records that the pass-2 reader fills for the notation elements: slur
// table, grace groups and literal TeX, dynamics, ornaments and trills,
// breath and caesura marks, figures, arpeggio shifts and user shifts.
// The element writers read them bar by bar.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/bits.h"
#include "common/limits.h"

namespace zuv {

constexpr int kSlurEntries = 202;      // slur and tie symbols alive at once
constexpr int kMaxGraceGroups = 100;   // grace groups per block
constexpr int kMaxGraceNotes = 400;    // grace notes per block
constexpr int kMaxLiterals = 100;      // type-1 literal TeX strings pending
constexpr int kLiteralLen = 128;
constexpr int kMaxDynamics = 200;      // dynamics per block
constexpr int kMaxDynTexts = 50;       // quoted dynamic texts per block
constexpr int kMaxTrills = 100;        // trill extensions per block
constexpr int kMaxOrnShifts = 200;     // ornament shifts per block
constexpr int kMaxBreaths = 100;       // breath and caesura marks per block
constexpr int kMaxFigures = 200;       // figures per block
constexpr int kFigureLen = 10;
constexpr int kMaxArpShifts = 50;      // arpeggio shifts per block
constexpr int kMaxPendingArpeggios = 8;  // arpeggios open at once within a bar
constexpr int kMaxUserShifts = 200;    // user shift entries per voice per block
constexpr int kMaxBarSpaces = 100;     // bar-space shifts per block

// Shared record `comslur`: the slur table and the slur numbers in use.
struct Comslur {
    int slur_count = 0;
    std::array<std::uint32_t, kSlurEntries + 1> slur_key{}, slur_shape{}, slur_curve{}, slur_break{};
    std::uint32_t slur_busy = 0;
    int slur_current = 0;
    int tex_slurs = 1;             // 0 after option Ap
    float default_curvature = 0;   // 0: none
    int slur_waiting = 0;          // newest entries still waiting for their note's level
};

namespace slurkey {
constexpr BitField kNote{3, 8};
constexpr int kStart = 11;
constexpr int kVoiceBit = 12;   // voice within the staff - 1
constexpr BitField kStaff{13, 5};
constexpr int kNumberHigh = 18; // bit of value 16 of the internal number
constexpr BitField kId{19, 7};
constexpr int kDirGiven = 26;
constexpr int kUp = 27;
constexpr BitField kNumberLow{28, 4};
}  // namespace slurkey

namespace slurshape {
constexpr int kChordNote = 0;
constexpr int kHeadLeft = 1;
constexpr int kHeadRight = 2;
constexpr int kTie = 3;
constexpr int kDotted = 4;
constexpr BitField kVOffset{6, 6}; // + 32
constexpr BitField kHOffset{12, 7}; // + 64
constexpr BitField kLevel{19, 7};
constexpr int kSlurAdjust = 26;
constexpr int kNoSlurAdjust = 27;
constexpr int kTieAdjust = 28;
constexpr int kNoTieAdjust = 29;
}  // namespace slurshape

namespace slurcurve {
constexpr int kGiven = 0;
constexpr int kColonDigits = 1;
constexpr BitField kValue{2, 6}; // + 32
constexpr BitField kDigit1{8, 3};
constexpr BitField kDigit2{11, 3};
constexpr BitField kStartLevel{14, 8};
constexpr BitField kStartMid{22, 8};
}  // namespace slurcurve

namespace slurbreak {
constexpr BitField kEndV{0, 6}; // + 32
constexpr BitField kEndH{6, 7}; // + 64
constexpr BitField kNextV{16, 6}; // + 32
constexpr BitField kNextH{22, 7}; // + 64
}  // namespace slurbreak

// Shared record `comgrace`: grace groups and the literal TeX list of the block.
struct Comgrace {
    int grace_count = 0;
    std::array<int, kMaxGraceGroups + 1> grace_voice{}, grace_main{}, grace_first{}, grace_notes{};
    std::array<int, kMaxGraceGroups + 1> grace_flags_m{}, grace_up{}, grace_slur{}, grace_slash{};
    std::array<int, kMaxGraceGroups + 1> grace_after{};  // option A (1) or W (2): after the current note
    std::array<float, kMaxGraceGroups + 1> grace_shift{};
    int grace_note_count = 0;
    std::array<int, kMaxGraceNotes + 1> grace_level{}, grace_accid{};

    // Literal TeX strings of type 1 waiting for bar assembly.
    int lit_count = 0;
    std::array<int, kMaxLiterals + 1> lit_voice{}, lit_note{}, lit_len{};
    std::array<std::string, kMaxLiterals + 1> lit_text{};
    int has_type2 = 0;  // the type-2 scratch file holds lines
};

// Shared record `comdyn`: dynamics and hairpins of the block.
struct Comdyn {
    int dyn_count = 0;
    std::array<std::uint32_t, kMaxDynamics + 1> dyn_w1{}, dyn_w2{};
    int dyn_text_count = 0;
    std::array<int, kMaxDynTexts + 1> dyn_text_key{};  // note index * 16 + voice
    std::array<std::string, kMaxDynTexts + 1> dyn_text{};
    std::uint32_t cresc_open = 0, decresc_open = 0;    // one bit per voice

    // Dynamics writer: per voice, the level (without its own vertical offset)
    // and the vertical offset of the open PostScript hairpin's start.
    std::array<int, kMaxVoices + 1> ps_start_level{}, ps_start_offset{};
};

namespace dyn1 {
constexpr BitField kVoice{0, 4};
constexpr BitField kNote{4, 8};
constexpr BitField kCode{12, 4};
constexpr int kVGiven = 16;
constexpr BitField kVOffset{17, 7}; // + 64
}  // namespace dyn1
namespace dyn2 {
constexpr int kHGiven = 0;
constexpr BitField kHOffset{1, 9}; // tenths + 256
}  // namespace dyn2

// Shared record `comtrill`: trill extensions and ornament shifts.
struct Comtrill {
    int trill_count = 0;
    std::array<int, kMaxTrills + 1> trill_voice{}, trill_note{};
    std::array<float, kMaxTrills + 1> trill_len{};
    std::array<int, kMaxTrills + 1> trill_drawn_level{};  // level of the trill sign, set when it is written
    int orn_shift_count = 0;
    std::array<std::uint32_t, kMaxOrnShifts + 1> orn_shift_word{};
    std::array<float, kMaxOrnShifts + 1> orn_shift_h{};
    int segno_offset = 0;  // the number after "og"

    // Ornament writer: per voice, the entries of the beam's ornament-height
    // list (combeam.voice[v].orn_height) already taken.
    std::array<int, kMaxVoices + 1> orn_height_taken{};
};

namespace ornshift {
constexpr BitField kNote{0, 8};
constexpr BitField kVoice{8, 4};
constexpr int kChordNote = 12;
constexpr BitField kOrnBit{19, 5};
constexpr BitField kVShift{25, 6}; // + 32
constexpr int kHGiven = 31;
}  // namespace ornshift

// Shared record `comcb`: breath and caesura marks.
struct Comcb {
    int cb_count = 0;
    std::array<std::uint32_t, kMaxBreaths + 1> cb_word{};
    std::array<int, kMaxBreaths + 1> cb_key{};  // note index * 16 + voice, without the 10-bit limit
};

namespace cbword {
constexpr BitField kKey{0, 10}; // note index * 16 + voice
constexpr BitField kVOffset{13, 6}; // + 32
constexpr BitField kHOffset{19, 8}; // tenths + 128
constexpr int kBreath = 27;
}  // namespace cbword

// Figures of the block (figure voice only).
struct Comfig {
    int fig_count = 0;
    std::array<float, kMaxFigures + 1> fig_time{};   // in the bar
    std::array<int, kMaxFigures + 1> fig_on_note{};
    std::array<int, kMaxFigures + 1> fig_offset{};   // the number after "+"
    std::array<std::string, kMaxFigures + 1> fig_text{};
    std::array<int, kMaxNotes + 2> fig_mark{};       // per note of voice 1: carries a figure
    // Figured-bass writer: the voice-1 note each figure follows (its bar) and
    // whether the bar assembly has written it.
    std::array<int, kMaxFigures + 1> fig_note{};
    std::array<int, kMaxFigures + 1> fig_done{};
};

// Arpeggio shifts: entries of voice, note index and shift.
struct Comarp {
    int arp_shift_count = 0;
    std::array<int, kMaxArpShifts + 1> arp_shift_voice{}, arp_shift_note{};
    std::array<float, kMaxArpShifts + 1> arp_shift{};

    // Arpeggio writer: arpeggios of the bar waiting for their other end.
    // A closed entry keeps its slot with time -1 until the next bar.
    int arp_pending_count = 0;
    std::array<float, kMaxPendingArpeggios + 1> arp_time{};
    std::array<int, kMaxPendingArpeggios + 1> arp_voice{}, arp_note{}, arp_level{}, arp_mid{};
    std::array<float, kMaxPendingArpeggios + 1> arp_room{};  // how far left the first end's accidentals reach
};

// Shared record `comudsp`: user shifts per voice and the bar-space list.
struct Comudsp {
    std::array<int, kMaxVoices + 1> udsp_count{};
    std::array<std::array<float, kMaxUserShifts + 1>, kMaxVoices + 1> udsp_value{};
    float group_shift_value = 0;  // value of the group shift in force
    int bar_space_count = 0;
    std::array<float, kMaxBarSpaces + 1> bar_space_value{}, bar_space_time{};
    std::array<float, kMaxVoices + 1> bar_space_waiting{};  // value waiting for the next bar line
};

}  // namespace zuv
