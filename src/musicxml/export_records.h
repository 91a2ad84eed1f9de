// The state of the MusicXML export over one writing run of pass 2: the score
// built so far and what is open at the current note (slurs, wedges, voltas,
// accidentals in force).
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/limits.h"
#include "common/one_based.h"
#include "musicxml/score.h"

namespace zuv {

namespace mx {

// Where a note of the score is: part, measure and item index.
struct NoteRef {
    int part = -1;
    int measure = 0;
    int item = 0;
};

// A slur or tie symbol whose start has been exported and whose end has not.
struct OpenSlur {
    NoteRef start;
    int level = 0;
    bool tie = false;
    int number = 0;
    std::string placement;
};

// An open hairpin of a voice: its wedge direction and whether its kind is known yet.
struct OpenWedge {
    NoteRef direction;           // the item holding the start's direction
    int number = 0;
    bool known = false;
};

// Accidentals in force for one voice line (staff and first or second voice),
// as the MIDI output keeps them: level -> semitone shift.
struct AccidentalState {
    std::map<int, int> bar;      // explicit accidentals met in the bar
    std::map<int, int> carried;  // carried over the bar line by a tie
    int tie_level = 0;           // level of a tie or letterless slur begun on the last note, 0 none
};

// What the driver changes or clears at a bar's start, taken before it does.
struct BarStart {
    bool new_system = false;
    bool new_page = false;
    bool movement = false;
    bool key_change = false;
    bool meter_change = false;
    OneBased<int, kMaxStaves> clef{};  // clef code + 1 of a change at the bar start, 0 none
};

}  // namespace mx

struct MusicXmlExport {
    bool on = false;                      // --musicxml was given
    mx::Score score;                      // the score built so far
    mx::BarStart bar_start;               // taken at the current bar's start
    int key = 0;                          // key in force, sharps positive
    int next_number = 1;                  // number of the next measure
    int page = 1;                         // page of the current measure
    int tempo_seen = 0;                   // tempo last exported (beats per minute)
    int pauses_seen = 0;                  // MIDI pauses and macro replays already reported
    int timing_num = 0;                   // beats of the timing meter in force
    int volta_next = 1;                   // next volta label of the block
    int volta_total = 0;                  // voltas so far in the piece
    std::string ending_number;            // number of the open volta's ending, empty when none
    bool titles_pending = false;          // a title block waits for the next page start
    std::string title_inst, title_text, title_composer;
    std::map<std::tuple<int, int, int>, mx::OpenSlur> open_slurs;  // (staff, voice bit, ID)
    std::vector<std::set<int>> slur_numbers;     // per part: slur numbers in use
    std::vector<std::set<int>> wedge_numbers;    // per part: wedge numbers in use
    std::map<int, mx::OpenWedge> open_wedges;    // per voice line (staff * 2 + voice bit)
    std::map<int, std::pair<int, mx::NoteRef>> wavy_stops;  // per voice line: notes to go, start note
    std::map<int, mx::AccidentalState> accidentals;         // per voice line
    std::vector<std::string> left_out;    // kinds of notation left out, in the order met
};

}  // namespace zuv
