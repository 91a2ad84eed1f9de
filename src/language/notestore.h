// The block note store of pass 2 (shared record `all`): per voice and note the
// pitch level, the duration, five packed flag words and the ornament word;
// the chord-note records; the time list, beams and positions of the bar being
// typeset. Bit numbers of the flag words are named below, one constant per
// meaning: a single bit is an int (btest/ibset/ibclr), a field of several
// bits a BitField of shift and width (igetbits/setbits).
#pragma once

#include <cstdint>
#include <string>

#include "common/bits.h"
#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

constexpr int kMaxVoltasPerBlock = 10;
constexpr int kVoltaTextLen = 20;

// Per voice and note. Note kMaxNotes + 1 is real: a note's options may set
// flags of the note after it, and the last note of a full voice does so too.
using NoteWords = OneBased<OneBased<std::uint32_t, kMaxNotes + 1>, kMaxVoices>;
using NoteInts = OneBased<OneBased<int, kMaxNotes + 1>, kMaxVoices>;

struct All {
    // Per voice (1..24) and note (1..200; note_orn column 0 holds the voice's
    // repeated-ornament pattern).
    NoteInts note_level{};
    NoteInts note_dur{};
    NoteWords note_flags_1{}, note_flags_2{}, note_flags_3{}, note_flags_4{}, note_flags_5{};
    OneBased<ZeroBased<std::uint32_t, kMaxNotes + 2>, kMaxVoices> note_orn{};  // entry 0: the pattern
    OneBased<OneBased<float, kMaxNotes + 1>, kMaxVoices> note_xpos{};

    // Per voice.
    OneBased<int, kMaxVoices> nn{};
    OneBased<int, kMaxVoices> voice_time{};
    // Last note of each bar of the block; entry 0 holds 0, so that bar b runs
    // from bar_end_note[v][b - 1] + 1 for every b.
    OneBased<ZeroBased<int, kMaxBlockBars + 1>, kMaxVoices> bar_end_note{};

    // Staves and voices.
    int staff_count = 0;
    int iv = 1, ivx = 1;
    OneBased<int, kMaxStaves> nvmx{};
    OneBased<OneBased<int, 2>, kMaxStaves> ivmx{};

    // Per block.
    int bar_count_blk = 0;
    int bar_len_cur = 0;
    int pickup_len = 0;
    int lenbar = 0;
    int meter_num = 0, meter_den = 0;
    int print_meter_num = 0, print_meter_den = 0;
    int mbrest_bar = 0, mbrest_len = 0;
    float mbrest_start_space = 0;

    // Chord notes of the block: three words per record (1..193); the tables
    // keep one slot more than the record limit, as they always had.
    int chord_count = 0;
    OneBased<std::uint32_t, kMaxChordNotes + 1> chord_w1{}, chord_w2{}, chord_w3{};

    // Running pitch state, kept across blocks: the last level read and, per
    // staff and voice line (1 first, 2 second voice), the last level of the previous block.
    int running_level = 0;
    OneBased<OneBased<int, 2>, kMaxStaves> saved_level{};

    // Pass-2 time list of the bar (up to 200 events).
    int event_count = 0;
    OneBased<int, kMaxEvents> event_voice{};
    OneBased<int, kMaxEvents> event_note{};
    OneBased<float, kMaxEvents> event_time{};
    OneBased<float, kMaxEvents> event_gap{};
    OneBased<float, kMaxEvents> event_dur{};
    int bar_in_block = 1;
    OneBased<int, kMaxVoices> bar_note_count{};

    // Beams of each voice in the current bar (1..9).
    OneBased<OneBased<int, kMaxBeamsPerVoice>, kMaxVoices> beam_first{}, beam_last{};
    OneBased<OneBased<char, kMaxBeamsPerVoice>, kMaxVoices> beam_dir{};

    // Forced-beam table (shared record `comfb`), per voice, up to 40 pending entries.
    OneBased<int, kMaxVoices> fbeam_count{};
    OneBased<OneBased<float, kMaxForcedBeams>, kMaxVoices> fbeam_start{}, fbeam_end{};
    OneBased<OneBased<char, kMaxForcedBeams>, kMaxVoices> fbeam_kind{};
    int fbeam_index = 0;

    // Clef changes of the block (shared record `comcc`), per staff, entries 1..10.
    OneBased<int, kMaxStaves> clef_change_count{};
    OneBased<OneBased<float, 10>, kMaxStaves> clef_change_time{};
    OneBased<OneBased<int, 10>, kMaxStaves> clef_change_mid{};

    // Pass-2 reader state, kept between calls of getnote (and across blocks
    // where the reading rules say so).
    bool first_block = true;          // the block being read is the piece's first
    int last_dur_code = 0;            // persists across notes, voices and blocks
    int pair_state = 0;               // 0 none, 1/2 "." pair, 3/4 "," pair
    bool rep_orn_on = false;          // repeated ornaments
    bool sticky_shrink_on = false;    // sticky stem shortening
    bool fbeam_open = false;          // a forced beam is open
    bool user_shift_on = false;       // a user group shift is on
    bool last_was_chord = false;      // the last note read was a chord note
    int last_chord_level = 0;         // level of that chord note
    int chord_low_level = 0, chord_high_level = 0;  // of the chord being read
    int transposition = 0;            // diatonic steps
    int key_offset = 0;               // key change from a transposition
    int key = 0;                      // key in force, sharps positive
    int key_change_time = -1;         // the block's key change: its time in the block (64ths), -1 none
    int key_before_change = 0;        // the key in force before it
    int two_voice_staves = 0;         // staves of this block with a second voice
    int sticky_shrink_code = 0;       // stem shortening code of the sticky mode
    bool repeat_at_end = false;       // an "R" after voice 1's last note read so far
    char repeat_letter = 'E';         // its bar-line letter
    bool repeat_left = false;         // it asks for a left repeat
    bool volta_open_reading = false;  // a volta started and not yet ended
    int multibar_note = 0;            // note index of the block's multibar rest (voice being read)
    char bar_end_letter = 'E';        // "R" at the block end: the bar line for the next block
    bool bar_end_left_repeat = false; // and a left repeat at the next block's first bar
    std::uint32_t bar_end_volta = 0;  // volta start and end bits of a "V" after voice 1's last note
    std::string bar_end_volta_label;  // the label of a volta started there
    int volta_count = 0;
    OneBased<std::string, kMaxVoltasPerBlock> volta_text{};  // 20 characters each
    OneBased<int, kMaxVoices> bar_start_time{};   // voice_time at the start of the current bar
    OneBased<int, kMaxVoices> note_start_time{};  // start time of the voice's last note
    OneBased<int, kMaxVoices> note_bar_start{};   // start of the bar of that note
    // Dot shifts per voice (shared record `comcc`), in the order of the notes.
    OneBased<int, kMaxVoices> dot_shift_count{};
    OneBased<OneBased<float, kMaxNotes>, kMaxVoices> dot_shift_x{}, dot_shift_y{};
    // Forced-beam options besides the direction in fbeam_kind.
    OneBased<OneBased<int, kMaxForcedBeams>, kMaxVoices> fbeam_flags{};
};

// fbeam_flags bits.
namespace fbeamopt {
constexpr int kColon = 1;    // ":"
constexpr int kJ = 2;        // "j"
constexpr int kH = 3;        // "h"
}  // namespace fbeamopt

// note_flags_1
namespace nf1 {
constexpr BitField kBeamMult{0, 4};   // 8 + beam multiplicity from beam grouping
constexpr int kXtupSlopeGiven = 4;    // xtuplet slope adjustment given (option n s)
constexpr BitField kXtupSlope{5, 5};  // slope adjustment + 16
constexpr BitField kVoiceShift{10, 5}; // head set right of the other voice's head, tenths of a notehead
constexpr BitField kVoiceDots{15, 5}; // dots set right past the other voice's head, tenths of a notehead
constexpr int kVoiceDotsLower = 20;   // those dots go a space lower (the other voice's dot takes theirs)
constexpr int kStemShort = 27;        // stem shortened (option S)
constexpr BitField kStemShortCode{28, 3}; // 2 * (shortening - 0.5)
}  // namespace nf1

// note_flags_2
namespace nf2 {
constexpr BitField kEventIndex{0, 8}; // the note's event in the bar's time list
constexpr int kOptE = 8;
constexpr int kOptR = 9;
constexpr int kHasChord = 10;
constexpr BitField kBeamAdj1{11, 6};  // forced beam first height adjustment + 30
constexpr BitField kBeamAdj2{17, 6};  // second adjustment + 30
constexpr BitField kBeamAdjs{11, 12};  // both adjustments, copied together
constexpr int kKeyChange = 28;
constexpr int kGraceAfterA = 29;      // a grace group written after the note (option A)
constexpr int kInForcedBeam = 30;
constexpr int kGraceAfterW = 31;      // a grace group after the note, before the bar line (option W)
}  // namespace nf2

// note_flags_3
namespace nf3 {
constexpr BitField kAccid{0, 3};      // 0 none, 1 flat, 2 sharp, 3 natural, 5 dbl flat, 6 dbl sharp
constexpr int kBigAccid = 3;
constexpr BitField kAccVShift{4, 6};  // vertical shift + 32
constexpr BitField kAccHShift{10, 7}; // (x + 5.35) * 20
constexpr int kOptI = 17;
constexpr int kXtupDoubled = 18;      // options D and F
constexpr int kXtupF = 19;            // option F: one beam more for this and the next note
constexpr int kBeamClosedContinued = 20;  // ]-[ : closed here and continued
constexpr int kBeamContinued = 21;    // continued from the previous note
constexpr BitField kXtupNumber{22, 5}; // number to print instead of the count
constexpr int kXtupDotted = 27;       // option d inside an xtuplet
constexpr int kAccA_o = 28;           // option A followed by o
constexpr int kAccA_sign = 29;        // option A with a sign
constexpr int kHeadRight = 30;        // main head shifted right (seconds)
constexpr int kHeadLeft = 31;         // main head shifted left (seconds)
}  // namespace nf3

// note_flags_4
namespace nf4 {
constexpr int kSlur = 0;              // carries a slur or tie symbol
constexpr int kTie = 1;
constexpr int kBeamH = 2;             // forced beam option h (next note)
constexpr int kDoubleDot = 3;
constexpr int kGraceMain = 4;
constexpr int kLeftRepeat = 5;
constexpr int kRightRepeat = 6;
constexpr int kVoltaStart = 7;
constexpr int kDoubleBar = 8;
constexpr int kVoltaEnd = 9;
constexpr int kVoltaBoxed = 10;
constexpr int kClefChange = 11;       // this staff changes clef here
constexpr BitField kClefNumber{12, 3};
constexpr int kBarClefChange = 15;    // some staff changes clef at this bar
constexpr int kLiteralTeX = 16;       // a type-1 literal TeX string is attached
constexpr int kStemUp = 17;
constexpr int kNoAutoBeam = 18;       // option a
constexpr int kWholeBarRest = 19;     // rest option p
constexpr int kBeamEndRestart = 20;   // ][
constexpr int kForcedMultGiven = 21;
constexpr BitField kForcedMult{22, 3}; // forced multiplicity 1..4
constexpr int kRepeatOptB = 25;
constexpr int kHeavyDoubleBar = 26;
constexpr BitField kRestBeamCopy{27, 2}; // copied from a rest starting a forced beam
constexpr int kBlankRest = 29;        // rest option b
constexpr int kStemGiven = 30;        // options u, l
constexpr int kXtupNoNumber = 31;     // option n alone
}  // namespace nf4

// note_flags_5
namespace nf5 {
constexpr int kRest = 0;
constexpr int kXtupVShiftGiven = 1;
constexpr BitField kXtupVShift{2, 5}; // shift + 16
constexpr int kXtupHShiftGiven = 7;
constexpr BitField kXtupHShift{9, 5}; // shift * 10 + 16
constexpr int kXtupOptF = 14;
constexpr int kUserShiftNote = 15;    // X with S
constexpr int kUserShiftStart = 16;
constexpr int kUserShiftEnd = 17;
constexpr int kBarSpaceShift = 18;
constexpr int kDotShifted = 19;
constexpr int kHeadRightR = 20;       // option r
constexpr int kBeamEndJ = 23;         // ]j
constexpr int kBeamJ = 24;            // forced beam option j; needs its own spacing segment
constexpr int kRestO = 25;
constexpr int kDynamics = 26;         // carries dynamics
constexpr int kHeadLeftE = 27;        // option e
constexpr int kXtupStart = 28;
constexpr int kSegmentStart = 29;     // a spacing segment starts at this note's time
constexpr int kOwnSegment = 30;       // needs a spacing segment of its own
constexpr int kOptC = 31;
}  // namespace nf5

// note_orn besides the ornament bits 0-21 (language/ornament_bits.h)
namespace norn {
constexpr int kDotVariantM = 13;      // the dot variant "m" (shares the bit of ornament ")")
constexpr int kOrnFromBeam = 22;
constexpr int kHasOrnament = 23;
constexpr int kGraceSlur = 24;        // grace group with option s
constexpr int kOrnShifted = 25;       // the note has ornament shifts
constexpr int kBarSpaceWaiting = 26;
constexpr int kArpeggio = 27;
constexpr int kBreathCaesura = 28;
constexpr int kZalaligne = 29;        // the bar line before this note is R option z's kind
constexpr int kRestL = 30;
constexpr int kOptC = 31;
}  // namespace norn

// Chord-note record word 1. The voice field has 4 bits at 8-11; its fifth bit,
// for voices 16 to 24, lives in the otherwise unused bit 30 so that the level
// field above it is never overlapped. Use chord_voice / set_chord_voice.
namespace chord1 {
constexpr BitField kMainNote{0, 8};
constexpr BitField kVoice{8, 4};      // low bits of the voice
constexpr BitField kLevel{12, 7};
constexpr int kHasAccid = 19;
constexpr BitField kAccid{20, 2};     // 1 flat, 2 sharp, 3 natural
constexpr int kAccidDoubled = 22;
constexpr int kHeadLeft = 23;         // option e
constexpr int kHeadRight = 24;        // option r
constexpr int kArpeggio = 25;
constexpr int kDotShift = 26;
constexpr int kAccidHidden = 27;      // option i
constexpr int kOptA = 29;
constexpr int kVoiceHigh = 30;        // fifth bit of the voice
constexpr int kOptC = 31;
}  // namespace chord1

// Chord-note record word 2.
namespace chord2 {
constexpr BitField kDotShiftX{0, 7};  // tenths + 64
constexpr BitField kDotShiftY{7, 7};  // tenths + 64
constexpr BitField kAccVShift{14, 6}; // + 32
constexpr BitField kAccHShift{20, 7}; // (x + 5.35) * 20
constexpr BitField kAccRank{27, 3};   // rank of the accidental from the top in its chord
}  // namespace chord2

// What the arrangement of two voices (bar/voices.h) decided for note j of
// voice v. How far right of its place the note is set, clear of the other
// voice's head, in noteheads (0: not moved): its heads, stem, beam start,
// ties, slurs and ornaments move with it; its accidentals are stored
// relative to the moved note.
inline float voice_shift(const All& a, int v, int j) {
    return static_cast<float>(igetbits(a.note_flags_1[v][j],nf1::kVoiceShift)) / 10;
}
// How far right its dots are set, past the other voice's head, in noteheads
// (0: not moved), and whether they go a space lower.
inline float voice_dots_shift(const All& a, int v, int j) {
    return static_cast<float>(igetbits(a.note_flags_1[v][j],nf1::kVoiceDots)) / 10;
}
inline bool voice_dots_lower(const All& a, int v, int j) { return btest(a.note_flags_1[v][j], nf1::kVoiceDotsLower); }

inline int chord_voice(std::uint32_t w1) {
    return igetbits(w1, chord1::kVoice) | (static_cast<int>((w1 >> chord1::kVoiceHigh) & 1u) << 4);
}
inline void set_chord_voice(std::uint32_t& w1, int voice) {
    w1 &= ~(chord1::kVoice.mask() | (1u << chord1::kVoiceHigh));
    w1 |= (static_cast<std::uint32_t>(voice) & 15u) << chord1::kVoice.shift;
    w1 |= (static_cast<std::uint32_t>(voice >> 4) & 1u) << chord1::kVoiceHigh;
}

}  // namespace zuv
