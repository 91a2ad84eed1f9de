// Records of the bar being written: its layout and spacing segments, the beam
// positions and beam state of every voice, the added-space entries of the
// bar, and the state the bar assembly carries from one bar to the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/one_based.h"
#include "pass2/room_records.h"
#include "texout/sink.h"

namespace zuv {

// The bar layout record: filled by make1bar, read by the bar assembly.
struct BarLayout {
    int beam_groups = 1;       // in: beam groups of the bar (from setmeter)
    float bar_start_time = 0;  // out: the bar's start within the block (64ths)
    OneBased<float, kMaxSegments> seg_time{};
    OneBased<float, kMaxSegments> seg_squeeze{};
    OneBased<int, kMaxSegments> seg_first{};
    OneBased<int, kMaxSegments> seg_last{};
    OneBased<int, kMaxVoices> beam_count{};
    OneBased<int, kMaxVoices> voice_bar_mark{};
};

// Shared record `comnsp`: the gap of each spacing segment of the bar.
struct Comnsp {
    OneBased<float, kMaxSegments> seg_gap{};
    int seg_count = 0;
};

// Shared record `comeskz2`: the horizontal note positions used by the beam
// geometry; a copy of note_xpos that added spaces may move to the right.
struct Comeskz2 {
    OneBased<OneBased<float, kMaxNotes + 1>, kMaxVoices> beam_xpos{};  // per voice and note, as the note tables
};

constexpr int kMaxXtupletsPerBeam = 24;
constexpr int kMaxBeamBreaks = 24;
constexpr int kMaxOrnamentHeights = kMaxNotes;

// Beam state of one voice within the bar.
struct VoiceBeam {
    int beam_index = 1;     // the voice's current beam (1..9)
    int beam_drawn = 0;     // 0: an xtuplet written as single notes
    int in_xtuplet = 0;
    int xtup_state = 0;     // 0 normal, 1 beam starts with a rest, 2 that rest written, 4 one note left
    int beam_height = 0;
    int beam_slope = 0;
    int beam_end_flip = 0;
    int xtup_count = 0;
    OneBased<int, kMaxXtupletsPerBeam> xtup_notes{};
    OneBased<int, kMaxXtupletsPerBeam> xtup_units{};
    OneBased<float, kMaxXtupletsPerBeam> xtup_number_x{};
    int beam_break_count = 0;
    OneBased<int, kMaxBeamBreaks> beam_break_pos{};     // position in the beam's note list
    OneBased<int, kMaxBeamBreaks> beam_break_height{};
    int beam_resume_count = 0;
    float raw_slope = 0;        // slope before scaling, kept for xtuplet brackets
    float first_xrel = 0;       // position of the first non-rest note relative to the beam start
    float origin_x = 0;         // position and height where the current forced beam opened,
    int origin_height = 0;      // followed by its continuation pieces
    int number_level = 0;       // level of the last xtuplet number placed
    int xtup_g = 0;             // side of the last xtuplet number (+1 above, -1 below)
    // Set when beamstrt itself wrote the current note (a beam's leading rest);
    // the bar assembly then writes no note text for that note.
    bool note_written = false;
    // Ornament heights along beams, for the ornament writer.
    int orn_height_count = 0;
    OneBased<int, kMaxOrnamentHeights> orn_height{};
    int orn_flag = 0;
};

// Per-voice beam state, the geometry of the beam being set up, and jump beams.
struct Combeam {
    OneBased<VoiceBeam, kMaxVoices> voice{};
    int beam_note_count = 0;
    OneBased<int, kMaxNotes> beam_notes{};
    OneBased<float, kMaxNotes> beam_xrel{};
    float sum_xrel = 0;
    float sum_level = 0;
    int jump_beam_active = 0;
    int jump_beam_number = 0;
    int jump_beam_voice = 0;
    char jump_beam_dir = 'u';   // direction letter of the beam where it was left with "]j"
};

// One entry of the bar's additional-space list with what its notes need.
struct BarRoomEntry {
    int segment = 0;
    float time = 0;         // in the bar, 64ths
    float predicted_pt = 0; // the room it takes at the system's spacing from pass 1
    std::vector<RoomNeed> needs;
    int system_entry = -1;  // its index among the system's entries
};

// What the gaps after a note must hold for a grace group drawn before the
// next bar line: their width in spacing units and the points they must hold.
struct BarEndNeed {
    float avail_units = 0;
    float needed_pt = 0;
};

// A grace group drawn before the next bar line (option W), kept until the
// driver reaches that bar line: its staff, the opening of its notes group
// ("\znotes", the staff separators, "\nextvoice") and its TeX pieces.
struct BarEndGrace {
    int staff = 0;
    std::string opening;
    std::vector<std::string> pieces;
    BarEndNeed room;  // what the gaps after its note must hold
};

// State of the bar assembly that lives from bar to bar.
struct BarAssembly {
    OneBased<bool, kMaxVoices> stem_reset{};   // the previous note had a shortened stem
    OneBased<int, kMaxVoices> last_dur{};      // duration of each voice's last note of the block
    // Room each voice wants at the left edge of the next bar's start-of-bar
    // space, before its bar line (noteheads): a grace group drawn there.
    OneBased<float, kMaxVoices> left_edge{};
    // The start space asked of the next bar: spacing units it replaces and the points they must hold.
    bool start_space_requested = false;
    float start_space_units = 0, start_space_points = 0;
    std::vector<BarEndGrace> bar_end_graces;         // grace groups to draw before the next bar line
    AskList asks;                                    // `comas1`: the bar's additional-space list
    std::vector<BarRoomEntry> room_entries;          // what each of its entries makes room for
    SpareNeeds spare_needs;                          // need tables of earlier bars' entries (room only)
    OneBased<int, kMaxVoices> ask_next{};      // each voice's next entry still to write
    // Room kept from bar to bar (what they hold is the bar's own).
    OutLine line;                                          // the bar's output line (make2bar)
    std::vector<std::uint64_t> excluded_positions;         // beam positions forced beams take (make1bar)
};

}  // namespace zuv
