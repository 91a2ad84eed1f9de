// The MusicXML score as the export builds it while pass 2 writes the bars:
// parts of measures, each measure a list of items in the order they are
// written. Durations stay exact fractions of a 64th note until the file is
// written, when one number of divisions per quarter note that makes all of
// them whole is chosen.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zuv::mx {

// An exact duration in 64th notes.
struct Rational {
    std::int64_t num = 0;
    std::int64_t den = 1;
};
Rational make_rational(std::int64_t num, std::int64_t den);
Rational operator+(Rational a, Rational b);
Rational operator-(Rational a, Rational b);
Rational operator*(Rational a, Rational b);
bool operator==(Rational a, Rational b);
bool operator<(Rational a, Rational b);

// A small element with attributes, text and children: the pieces of a note's
// notations, of directions and of credits that need no later change.
struct Elem {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string text;
    std::vector<Elem> children;
    Elem() = default;
    explicit Elem(std::string n, std::string t = "") : name(std::move(n)), text(std::move(t)) {}
    Elem& attr(const std::string& key, const std::string& value) {
        attrs.emplace_back(key, value);
        return *this;
    }
    Elem& child(Elem e) {
        children.push_back(std::move(e));
        return *this;
    }
};

struct Note {
    bool grace = false;
    bool grace_slash = false;
    bool chord = false;          // a further note of the chord of the note before it
    bool rest = false;
    bool measure_rest = false;   // a rest filling its measure
    int step = 0;                // 0 C .. 6 B
    int alter = 0;               // semitones
    int octave = 4;
    Rational dur;                // not written for grace notes
    bool tie_start = false, tie_stop = false;
    int voice = 1;
    int staff = 1;               // staff within the part, 1 the top one
    std::string type;            // note type, empty when none fits
    int dots = 0;
    std::string accidental;      // as printed, empty when none
    bool cautionary = false;
    int actual_notes = 0, normal_notes = 0;  // time modification, 0 when none
    std::string stem;            // "up", "down" or empty
    bool parentheses = false;    // notehead in parentheses
    std::vector<std::pair<int, std::string>> beams;  // (level, begin/continue/end/hook)
    // Notations.
    std::vector<Elem> slurs;
    Elem tuplet;                 // empty name when none
    std::vector<Elem> ornaments;
    std::vector<Elem> accidental_marks;  // editorial accidentals above the note
    std::vector<Elem> articulations;
    std::vector<Elem> fermatas;
    bool arpeggiate = false;
};

struct Backup {
    Rational dur;
};

struct Forward {
    Rational dur;
    int voice = 1;
    int staff = 1;
};

// An <attributes> element: only the parts that are set are written.
struct Attributes {
    bool divisions = false;      // the first measure carries the divisions
    bool has_key = false;
    int fifths = 0;
    Elem time;                   // empty name when none
    int staves = 0;              // 0: not written
    std::vector<std::pair<int, int>> clefs;       // (staff, clef code 0..7)
    std::vector<std::pair<int, int>> transposes;  // (staff, semitones)
    int multiple_rest = 0;       // measures of a multibar rest starting here
};

struct Direction {
    std::string placement;       // "above", "below" or empty
    std::vector<Elem> types;     // the contents of one <direction-type> each
    int voice = 0;               // 0: not written
    int staff = 0;
    int sound_tempo = 0;         // 0: no <sound>
};

// A plain element written as it is (<print>).
using Item = std::variant<Note, Backup, Forward, Attributes, Direction, Elem>;

// One side of a measure's bar lines.
struct BarSide {
    std::string style;           // bar-style, empty when the normal bar line
    std::string repeat;          // "forward" or "backward", empty when none
    std::string ending_type;     // "start", "stop", "discontinue" or empty
    std::string ending_number;
    std::string ending_text;
    bool empty() const { return style.empty() && repeat.empty() && ending_type.empty(); }
};

struct Measure {
    std::string number;
    bool implicit = false;
    BarSide left, right;
    std::vector<Item> items;
};

struct Part {
    std::string id;
    std::string name;
    int first_staff = 1;         // the part's lowest staff in the input's numbering
    int staves = 1;
    int midi_channel = 0;        // 1..16, 0 when the score has no MIDI settings
    int midi_program = 0;        // 1..128
    int midi_pan = 0;            // -90 (left) .. 90 (right)
    std::vector<Measure> measures;
};

struct Credit {
    int page = 1;
    std::string type;            // "title", "composer", "part name"
    std::string text;
};

struct Score {
    std::vector<Part> parts;     // the top instrument first
    std::vector<Credit> credits;
    std::string work_title;
    std::string composer;
    int musicsize = 20;
    float page_width_pt = 0, page_height_pt = 0;
};

}  // namespace zuv::mx
