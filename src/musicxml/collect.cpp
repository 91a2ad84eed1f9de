// The MusicXML export's reading of the pass-2 data: for every bar the notes
// of each voice from the block note store, with their chord notes, grace
// groups, slurs and ties, ornaments, dynamics and hairpins; the bar lines,
// voltas, key, meter and clef changes and the system and page breaks that the
// driver records for the bar.
#include <cmath>
#include <string_view>

#include "bar/beamgroup.h"
#include "common/bits.h"
#include "common/job.h"
#include "common/text.h"
#include "language/ornament_bits.h"
#include "musicxml/musicxml.h"
#include "pass2/preamble.h"
#include "texout/texhelpers.h"

namespace zuv {

using mx::Attributes;
using mx::BarSide;
using mx::Direction;
using mx::Elem;
using mx::Measure;
using mx::Note;
using mx::NoteRef;
using mx::Part;
using mx::Rational;

namespace {

bool active(const Job& job) { return job.musicxml.on && job.comlast.is_last_pass; }

// Notes a kind of notation that MusicXML gets no part of (reported once per kind).
void leave_out(Job& job, const std::string& kind) {
    auto& list = job.musicxml.left_out;
    for (const std::string& k : list)
        if (k == kind) return;
    list.push_back(kind);
}

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// ---- Staves, parts and voices ----

int part_of_staff(const MusicXmlExport& x, int staff) {
    for (std::size_t p = 0; p < x.score.parts.size(); ++p) {
        const Part& part = x.score.parts[p];
        if (staff >= part.first_staff && staff < part.first_staff + part.staves) return static_cast<int>(p);
    }
    return 0;
}

// MusicXML numbers the staves of a part from the top; the input from the bottom.
int staff_in_part(const Part& p, int staff) { return p.first_staff + p.staves - staff; }

int voice_number(const Part& p, int staff, int line) { return (staff_in_part(p, staff) - 1) * 4 + line; }

// A voice line: the first (line 1) or second voice of a staff.
int line_key(int staff, int line) { return staff * 2 + (line - 1); }

int bar_first(const All& a, int v) { return a.bar_end_note[v][a.bar_in_block - 1] + 1; }
int bar_last(const All& a, int v) { return a.bar_end_note[v][a.bar_in_block]; }

Measure& current_measure(MusicXmlExport& x, int part) { return x.score.parts[static_cast<std::size_t>(part)].measures.back(); }

template <typename T>
NoteRef push_item(MusicXmlExport& x, int part, T item) {
    Measure& m = current_measure(x, part);
    m.items.emplace_back(std::move(item));
    return {part, static_cast<int>(x.score.parts[static_cast<std::size_t>(part)].measures.size()) - 1,
            static_cast<int>(m.items.size()) - 1};
}

mx::Item& item_at(MusicXmlExport& x, NoteRef r) {
    return x.score.parts[static_cast<std::size_t>(r.part)].measures[static_cast<std::size_t>(r.measure)]
        .items[static_cast<std::size_t>(r.item)];
}
Note& note_at(MusicXmlExport& x, NoteRef r) { return std::get<Note>(item_at(x, r)); }

int take_number(std::set<int>& used) {
    int n = 1;
    while (used.count(n)) ++n;
    used.insert(n);
    return n;
}

std::set<int>& numbers(std::vector<std::set<int>>& per_part, int part) {
    if (per_part.size() <= static_cast<std::size_t>(part)) per_part.resize(static_cast<std::size_t>(part) + 1);
    return per_part[static_cast<std::size_t>(part)];
}

// ---- Durations ----

// The exact duration of note i of voice v, resolving xtuplets as the spacing does.
Rational note_duration(const All& a, int v, int i) {
    const auto& dur = a.note_dur[v];
    const auto& f3 = a.note_flags_3[v];
    int d = dur[i];
    if (d > 0 && (i == 1 || dur[i - 1] != 0)) return mx::make_rational(d, 1);
    int p = 0;
    for (int j = d > 0 ? i - 1 : i; j >= 1; --j)
        if (dur[j] > 0) {
            p = j;
            break;
        }
    int q = 0;
    for (int j = i; j <= kMaxNotes; ++j)
        if (dur[j] > 0) {
            q = j;
            break;
        }
    if (q == 0) return mx::make_rational(0, 1);
    int units = q - p;
    for (int j = p + 1; j <= q; ++j)
        if (btest(f3[j], nf3::kXtupDoubled)) ++units;
    Rational unit = mx::make_rational(dur[q], units);
    if (btest(f3[i], nf3::kXtupDoubled)) return unit * mx::make_rational(2, 1);
    if (btest(f3[i], nf3::kXtupDotted)) return unit * mx::make_rational(3, 2);
    if (i > 1 && btest(f3[i - 1], nf3::kXtupDotted)) return unit * mx::make_rational(1, 2);
    return unit;
}

// Note type and dots of a duration that is a plain note value with up to three dots.
bool plain_type(Rational d, std::string& type, int& dots) {
    static constexpr std::pair<int, const char*> kTypes[] = {
        {1024, "long"}, {512, "breve"}, {256, "whole"}, {128, "half"}, {64, "quarter"},
        {32, "eighth"}, {16, "16th"},   {8, "32nd"},    {4, "64th"},   {2, "128th"}, {1, "256th"}};
    // In quarters of a 64th note.
    for (const auto& [base, name] : kTypes) {
        Rational b = mx::make_rational(base, 4);
        Rational dotted = b;
        Rational add = b;
        for (int k = 0; k <= 3; ++k) {
            if (dotted == d) {
                type = name;
                dots = k;
                return true;
            }
            add = add * mx::make_rational(1, 2);
            dotted = dotted + add;
        }
    }
    return false;
}

// ---- Pitches ----

// Semitones the key adds to a level: the degree's place in the order of sharps or flats.
int key_alter(int level, int key) {
    char degree = static_cast<char>('0' + (level % 7 + 7) % 7);
    if (key > 0 && static_cast<int>(std::string_view("4152630").find(degree)) + 1 <= key) return 1;
    if (key < 0 && static_cast<int>(std::string_view("0362514").find(degree)) + 1 <= -key) return -1;
    return 0;
}

int accidental_shift(int acc) {
    switch (acc) {
        case 1: return -1;
        case 2: return 1;
        case 5: return -2;
        case 6: return 2;
        default: return 0;
    }
}

std::string accidental_name(int acc) {
    switch (acc) {
        case 1: return "flat";
        case 2: return "sharp";
        case 5: return "flat-flat";
        case 6: return "double-sharp";
        case 0: return "";
        default: return "natural";
    }
}

// Step, octave and alteration of a level. MusicXML knows octaves 0 to 9 only:
// a note beyond them is written in the nearest of them.
void set_pitch(Job& job, Note& n, int level, int alter) {
    int octave = floor_div(level - 1, 7);
    n.step = level - 1 - 7 * octave;
    n.octave = std::max(0, std::min(9, octave));
    n.alter = alter;
    if (n.octave != octave) leave_out(job, "the octaves of notes beyond octaves 0 to 9 (written in the nearest one)");
}

// The sounding alteration of a note at `level` with accidental code `acc`, by
// the rules the MIDI output follows: an accidental holds for its level to the
// end of the voice's bar, and one carried by a tie over the bar line holds for
// the tied note. `record` keeps the note's own accidental for the bar.
int sounding_alter(const Job& job, int key, mx::AccidentalState& st, int level, int acc, bool record,
                   bool& from_carried) {
    int keyed = key_alter(level, key);
    int shift = 0;
    bool found = false;
    from_carried = false;
    if (acc != 0) {
        shift = accidental_shift(acc);
        if (record) st.bar[level] = shift;
        found = true;
    } else if (auto it = st.bar.find(level); it != st.bar.end()) {
        shift = it->second;
        found = true;
    } else if (auto c = st.carried.find(level); c != st.carried.end()) {
        shift = c->second;
        found = true;
        from_carried = true;
    }
    if (!found) return keyed;
    return job.p2opt.rel_accidentals ? keyed + shift : shift;
}

// ---- Xtuplets ----

// Actual and normal notes of the xtuplet whose notes p+1..q take `total` 64ths:
// the note value is the one the beams show, or the nearest one for which the
// count of notes is the number of actual notes.
void xtuplet_ratio(const All& a, int v, int p, int q, int& actual, int& normal) {
    int count = q - p;
    for (int j = p + 1; j <= q; ++j)
        if (btest(a.note_flags_3[v][j], nf3::kXtupDoubled)) ++count;
    int total = a.note_dur[v][q];
    double x = (0.952 * std::log(static_cast<double>(count)) - std::log(total / 2.0)) / 0.69315 + 13.429;
    int shown = static_cast<int>(x) - 2;  // 8 + beams
    int value = 1 << std::max(0, std::min(7, 12 - shown));
    const int candidates[] = {value, value / 2, value * 2, value / 4, value * 4};
    actual = 0;
    for (int t : candidates) {
        if (t < 1 || t > 128) continue;
        Rational r = mx::make_rational(total, static_cast<std::int64_t>(count) * t);  // normal / actual
        if (count % r.den == 0) {
            actual = count;
            normal = static_cast<int>(r.num * count / r.den);
            return;
        }
    }
    Rational r = mx::make_rational(total, static_cast<std::int64_t>(count) * value);
    actual = static_cast<int>(r.den);
    normal = static_cast<int>(r.num);
}

// ---- Ornaments and articulations ----

void add_ornament_word(Job& job, std::uint32_t orn, Note& n) {
    auto has = [&](int bit) { return btest(orn, bit); };
    if (has(ornbit::kLeftParen) && has(ornbit::kRightParen))
        n.parentheses = true;
    else if (has(ornbit::kLeftParen) || has(ornbit::kRightParen))
        leave_out(job, "parentheses that enclose more than one note");
    if (has(ornbit::kTrillSign) || has(ornbit::kTrill)) n.ornaments.push_back(Elem("trill-mark"));
    if (has(ornbit::kShake)) n.ornaments.push_back(Elem("inverted-mordent"));
    if (has(ornbit::kMordent)) n.ornaments.push_back(Elem("mordent"));
    if (has(ornbit::kTrillX)) n.ornaments.push_back(Elem("other-ornament", "x"));
    if (has(ornbit::kTrillPlus)) n.ornaments.push_back(Elem("other-ornament", "+"));
    bool bracketed = has(ornbit::kEditBracket);
    const std::pair<int, const char*> kMarks[] = {
        {ornbit::kEditSharp, "sharp"}, {ornbit::kEditFlat, "flat"}, {ornbit::kEditNatural, "natural"}};
    bool any_mark = false;
    for (const auto& [bit, name] : kMarks) {
        if (!has(bit)) continue;
        any_mark = true;
        Elem e("accidental-mark", name);
        e.attr("placement", "above");
        if (bracketed) e.attr("parentheses", "yes");
        n.accidental_marks.push_back(e);
    }
    if (bracketed && !any_mark) leave_out(job, "editorial brackets without an accidental");
    if (has(ornbit::kStaccatoAbove)) n.articulations.push_back(Elem("staccato").attr("placement", "above"));
    if (has(ornbit::kStaccato)) n.articulations.push_back(Elem("staccato"));
    if (has(ornbit::kStaccatissimo)) n.articulations.push_back(Elem("staccatissimo"));
    if (has(ornbit::kTenuto)) n.articulations.push_back(Elem("tenuto"));
    if (has(ornbit::kAccent)) n.articulations.push_back(Elem("accent"));
    if (has(ornbit::kStrongAccent)) n.articulations.push_back(Elem("strong-accent"));
    if (has(ornbit::kFermata)) n.fermatas.push_back(Elem("fermata").attr("type", "upright"));
    if (has(ornbit::kFermataDown)) n.fermatas.push_back(Elem("fermata").attr("type", "inverted"));
}

// Breath or caesura mark of note j of voice v.
void add_breath(const Job& job, int v, int j, Note& n) {
    const Comcb& cb = job.comcb;
    for (int k = 1; k <= cb.cb_count; ++k) {
        if (cb.cb_key[k] != j * 16 + v) continue;
        n.articulations.push_back(Elem(btest(cb.cb_word[k], cbword::kBreath) ? "breath-mark"
                                                                                                      : "caesura"));
        return;
    }
}

// ---- One voice of one bar ----

struct Stream {
    int part = 0;
    int staff = 1;      // in the input's numbering
    int line = 1;       // first or second voice of the staff
    int voice = 1;      // the voice in the block note store
    int xml_voice = 1;
    int xml_staff = 1;
    int key = 0;        // key in force at the stream's position
    Rational time;      // position in the bar
};

// A key change met inside the bar: the note that carries it and its time.
struct MidBarKey {
    int part = 0;
    int voice = 0;
    int note = 0;
    Rational time;
};

Direction note_direction(const Stream& s, const char* placement) {
    Direction d;
    d.placement = placement;
    d.voice = s.xml_voice;
    d.staff = s.xml_staff;
    return d;
}

// Dynamics, hairpins and texts of note j, as directions just before it.
void note_dynamics(Job& job, const Stream& s, int j) {
    MusicXmlExport& x = job.musicxml;
    const Comdyn& dy = job.comdyn;
    bool ps = job.comslur.tex_slurs == 0;
    int nth_text = 0;
    for (int k = 1; k <= dy.dyn_count; ++k) {
        std::uint32_t w1 = dy.dyn_w1[k];
        if (igetbits(w1, dyn1::kVoice) != s.voice || igetbits(w1, dyn1::kNote) != j) continue;
        int code = igetbits(w1, dyn1::kCode);
        static constexpr const char* kMarks[13] = {"",   "pppp", "ppp", "pp",  "p",   "mp",  "mf",
                                                   "f",  "fp",   "sfz", "ff",  "fff", "ffff"};
        if (code == 0) {
            ++nth_text;
            int seen = 0;
            for (int t = 1; t <= dy.dyn_text_count; ++t) {
                if (dy.dyn_text_key[t] != j * 16 + s.voice || ++seen != nth_text) continue;
                Direction d = note_direction(s, "below");
                d.types.push_back(Elem("words", trimmed(dy.dyn_text[t])).attr("font-style", "italic"));
                push_item(x, s.part, d);
                break;
            }
        } else if (code <= 12) {
            Direction d = note_direction(s, "below");
            d.types.push_back(Elem("dynamics").child(Elem(kMarks[code])));
            push_item(x, s.part, d);
        } else {
            int line = line_key(s.staff, s.line);
            bool start = ps ? (code == 13 || code == 14) : code == 13;
            std::set<int>& used = numbers(x.wedge_numbers, s.part);
            if (start) {
                mx::OpenWedge w;
                w.number = take_number(used);
                w.known = ps;
                Direction d = note_direction(s, "below");
                d.types.push_back(Elem("wedge").attr("type", ps && code == 14 ? "diminuendo" : "crescendo")
                                      .attr("number", std::to_string(w.number)));
                w.direction = push_item(x, s.part, d);
                x.open_wedges[line] = w;
            } else {
                auto it = x.open_wedges.find(line);
                if (it == x.open_wedges.end()) continue;
                mx::OpenWedge w = it->second;
                x.open_wedges.erase(it);
                if (!w.known)
                    std::get<Direction>(item_at(x, w.direction)).types[0].attrs[0].second =
                        code == 14 ? "crescendo" : "diminuendo";
                Direction d = note_direction(s, "below");
                d.types.push_back(Elem("wedge").attr("type", "stop").attr("number", std::to_string(w.number)));
                push_item(x, s.part, d);
                used.erase(w.number);
            }
        }
    }
}

// The grace group k, written where the stream stands. Returns the refs of its notes.
std::vector<NoteRef> grace_group(Job& job, const Stream& s, int k) {
    MusicXmlExport& x = job.musicxml;
    const Comgrace& g = job.comgrace;
    int count = g.grace_notes[k];
    int flags = g.grace_flags_m[k];
    std::vector<NoteRef> refs;
    mx::AccidentalState& st = x.accidentals[line_key(s.staff, s.line)];
    for (int i = 0; i < count; ++i) {
        int gi = g.grace_first[k] + i;
        if (gi < 1 || gi > kMaxGraceNotes) break;
        int level = g.grace_level[gi];
        int acc = g.grace_accid[gi];
        Note n;
        n.grace = true;
        n.grace_slash = count == 1 && g.grace_slash[k] != 0;
        bool carried = false;
        set_pitch(job, n, level, sounding_alter(job, s.key, st, level, acc, false, carried));
        n.voice = s.xml_voice;
        n.staff = s.xml_staff;
        static constexpr const char* kTypes[5] = {"quarter", "eighth", "16th", "32nd", "64th"};
        n.type = kTypes[std::max(0, std::min(4, count == 1 ? flags : std::max(1, flags)))];
        n.accidental = accidental_name(acc);
        n.stem = g.grace_up[k] ? "up" : "down";
        if (count > 1)
            for (int level_no = 1; level_no <= std::max(1, flags); ++level_no)
                n.beams.emplace_back(level_no, i == 0 ? "begin" : i == count - 1 ? "end" : "continue");
        refs.push_back(push_item(x, s.part, n));
    }
    return refs;
}

void slur_between(Job& job, int part, NoteRef from, NoteRef to, const std::string& placement) {
    MusicXmlExport& x = job.musicxml;
    std::set<int>& used = numbers(x.slur_numbers, part);
    int number = take_number(used);
    Elem start("slur");
    start.attr("type", "start").attr("number", std::to_string(number));
    if (!placement.empty()) start.attr("placement", placement);
    note_at(x, from).slurs.push_back(start);
    note_at(x, to).slurs.push_back(Elem("slur").attr("type", "stop").attr("number", std::to_string(number)));
    used.erase(number);
}

// Slurs and ties that start or end on note j: `heads` are the exported notes of
// the chord (main note first) with their levels. Sets the voice line's tie level
// as the MIDI output keeps it.
void note_slurs(Job& job, const Stream& s, int j, const std::vector<std::pair<NoteRef, int>>& heads,
                mx::AccidentalState& st) {
    MusicXmlExport& x = job.musicxml;
    const Comslur& sl = job.comslur;
    int main_level = heads.front().second;
    for (int k = 1; k <= sl.slur_count; ++k) {
        std::uint32_t key = sl.slur_key[k];
        if (igetbits(key, slurkey::kNote) != j || igetbits(key, slurkey::kStaff) != s.staff ||
            (btest(key, slurkey::kVoiceBit) ? 1 : 0) != s.line - 1)
            continue;
        std::uint32_t shape = sl.slur_shape[k];
        int id = igetbits(key, slurkey::kId);
        int level = igetbits(shape, slurshape::kLevel);
        bool tie = btest(shape, slurshape::kTie) || id == 1;
        NoteRef target = heads.front().first;
        for (const auto& [ref, l] : heads)
            if (l == level) target = ref;
        auto open_key = std::make_tuple(s.staff, s.line - 1, id);
        bool midi_tie = id == 1 || id == 32;
        if (btest(key, slurkey::kStart)) {
            mx::OpenSlur o;
            o.start = target;
            o.level = level;
            o.tie = tie;
            if (btest(key, slurkey::kDirGiven)) o.placement = btest(key, slurkey::kUp) ? "above" : "below";
            x.open_slurs[open_key] = o;
            if (midi_tie && level == main_level) st.tie_level = level;
            continue;
        }
        if (midi_tie) st.tie_level = 0;
        auto it = x.open_slurs.find(open_key);
        if (it == x.open_slurs.end()) continue;
        mx::OpenSlur o = it->second;
        x.open_slurs.erase(it);
        // A slur that begins and ends on one note joins nothing.
        if (o.start.part == target.part && o.start.measure == target.measure && o.start.item == target.item) continue;
        const Note& a = note_at(x, o.start);
        const Note& b = note_at(x, target);
        bool same_pitch = !a.rest && !b.rest && a.step == b.step && a.octave == b.octave && a.alter == b.alter;
        if (o.tie && o.level == level && same_pitch) {
            note_at(x, o.start).tie_start = true;
            note_at(x, target).tie_stop = true;
        } else {
            slur_between(job, s.part, o.start, target, o.placement);
        }
    }
}

// A trill extension line from note j: its stop comes that many notes later.
void trill_line(Job& job, const Stream& s, int j, NoteRef ref) {
    MusicXmlExport& x = job.musicxml;
    const Comtrill& t = job.comtrill;
    float length = 1;
    for (int k = 1; k <= t.trill_count; ++k)
        if (t.trill_voice[k] == s.voice && t.trill_note[k] == j)
            length = t.trill_len[k];
    int more = std::max(0, static_cast<int>(std::ceil(length - 0.01f)) - 1);
    note_at(x, ref).ornaments.push_back(Elem("wavy-line").attr("type", "start").attr("number", "1"));
    if (more == 0)
        note_at(x, ref).ornaments.push_back(Elem("wavy-line").attr("type", "stop").attr("number", "1"));
    else
        x.wavy_stops[line_key(s.staff, s.line)] = {more, ref};
}

// The stem of main note j: the beam's, else the stem rule of the TeX writer.
std::string stem_of(Job& job, const BarLayout& lay, const Stream& s, int j, bool& beamed) {
    All& a = job.all;
    beamed = false;
    for (int bi = 1; bi <= lay.beam_count[s.voice]; ++bi)
        if (j >= a.beam_first[s.voice][bi] && j <= a.beam_last[s.voice][bi]) {
            beamed = true;
            return a.beam_dir[s.voice][bi] == 'u' ? "up" : "down";
        }
    int level = a.note_level[s.voice][j];
    std::uint32_t f3 = a.note_flags_3[s.voice][j];
    if (btest(f3, nf3::kHeadRight))
        level -= 1;
    else if (btest(f3, nf3::kHeadLeft))
        level += 1;
    int mid = ncmid(job, s.staff, j);
    char dir = udqq(job, level, mid, a.note_flags_4[s.voice][j], a.nvmx[s.staff], s.voice, a.staff_count);
    return dir == 'u' ? "up" : "down";
}

// Beams a note of this type carries: one for an eighth, two for a 16th ...
int beams_of_type(const std::string& type) {
    static constexpr std::pair<const char*, int> kBeams[] = {
        {"eighth", 1}, {"16th", 2}, {"32nd", 3}, {"64th", 4}, {"128th", 5}, {"256th", 6}};
    for (const auto& [name, n] : kBeams)
        if (type == name) return n;
    return 0;
}

// Beam levels of the notes of beam bi of the voice (rests carry none): as many
// as the note's type has, or the multiplicity the input forces. A beam that
// joins fewer than two notes is none: the note keeps its flag.
void set_beams(Job& job, const Stream& s, int bi, const std::map<int, NoteRef>& main_refs) {
    All& a = job.all;
    std::vector<std::pair<NoteRef, int>> notes;
    int beamed = 0;
    for (int j = a.beam_first[s.voice][bi]; j <= a.beam_last[s.voice][bi]; ++j) {
        auto it = main_refs.find(j);
        if (it == main_refs.end() || btest(a.note_flags_5[s.voice][j], nf5::kRest)) continue;
        int m = btest(a.note_flags_4[s.voice][j], nf4::kForcedMultGiven)
                    ? igetbits(a.note_flags_1[s.voice][j], nf1::kBeamMult) - 8
                    : beams_of_type(note_at(job.musicxml, it->second).type);
        notes.emplace_back(it->second, std::max(0, m));
        if (m >= 1) ++beamed;
    }
    if (beamed < 2) return;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Note& n = note_at(job.musicxml, notes[i].first);
        for (int level = 1; level <= notes[i].second; ++level) {
            bool prev = i > 0 && notes[i - 1].second >= level;
            bool next = i + 1 < notes.size() && notes[i + 1].second >= level;
            std::string value = prev && next ? "continue" : prev ? "end" : next ? "begin" : i == 0 ? "forward hook" : "backward hook";
            n.beams.emplace_back(level, value);
        }
    }
}

// After a main note or rest of the voice line: the accidentals carried over the
// last bar line have done their work unless the note is tied on; a pending
// trill line comes one note nearer its end.
void after_note(Job& job, const Stream& s, NoteRef ref, bool rest, const std::map<int, int>& carried_used) {
    MusicXmlExport& x = job.musicxml;
    int line = line_key(s.staff, s.line);
    mx::AccidentalState& st = x.accidentals[line];
    st.carried = rest || st.tie_level == 0 ? std::map<int, int>{} : carried_used;
    auto w = x.wavy_stops.find(line);
    if (w != x.wavy_stops.end() && --w->second.first <= 0) {
        note_at(x, ref).ornaments.push_back(Elem("wavy-line").attr("type", "stop").attr("number", "1"));
        x.wavy_stops.erase(w);
    }
}

Attributes key_attributes(int key) {
    Attributes at;
    at.has_key = true;
    at.fifths = key;
    return at;
}

// Changes, marks and directions that come before note j in its voice: a clef
// or key change inside the bar, the segno, the note's dynamics. A key change
// inside the bar is placed before its note in the note's own voice and, in the
// first voice of every other part, before the first note that starts at or
// after its time; every voice spells its notes from that time on in the new key.
void before_note(Job& job, Stream& s, int j, bool bar_start, const std::vector<MidBarKey>& keys,
                 std::vector<MidBarKey>& keys_left, bool key_stream) {
    const All& a = job.all;
    MusicXmlExport& x = job.musicxml;
    std::uint32_t f4 = a.note_flags_4[s.voice][j];
    if (!bar_start && btest(f4, nf4::kClefChange)) {
        Attributes at;
        at.clefs.emplace_back(s.xml_staff, igetbits(f4, nf4::kClefNumber));
        push_item(x, s.part, at);
    }
    for (const MidBarKey& k : keys)
        if (k.voice == s.voice ? j >= k.note : !(s.time < k.time)) s.key = a.key;
    for (auto it = keys_left.begin(); it != keys_left.end();) {
        bool here = it->voice == s.voice ? it->note == j : key_stream && it->part != s.part && !(s.time < it->time);
        if (!here) {
            ++it;
            continue;
        }
        push_item(x, s.part, key_attributes(a.key));
        it = keys_left.erase(it);
    }
    if (!bar_start && s.line == 1 && s.staff == 1 &&
        (btest(f4, nf4::kLeftRepeat) || btest(f4, nf4::kRightRepeat) || btest(f4, nf4::kDoubleBar)))
        leave_out(job, "repeats and double bars inside a bar");
    if (btest(f4, nf4::kLiteralTeX)) leave_out(job, "literal TeX");
    if (btest(a.note_orn[s.voice][j], ornbit::kSegno)) {
        Direction d = note_direction(s, "above");
        d.types.push_back(Elem("segno"));
        push_item(x, s.part, d);
    }
    if (btest(a.note_flags_5[s.voice][j], nf5::kDynamics)) note_dynamics(job, s, j);
}

// Type, dots, time modification and tuplet marks of note j lasting `dur`.
void note_value(const Job& job, const Stream& s, int j, Rational dur, Note& n) {
    const All& a = job.all;
    const auto& durs = a.note_dur[s.voice];
    std::uint32_t f3 = a.note_flags_3[s.voice][j], f4 = a.note_flags_4[s.voice][j];
    if (durs[j] == 0 || (j > 1 && durs[j - 1] == 0)) {
        // The xtuplet runs from its first note `start` to its last note `q`,
        // the first one with a duration.
        int q = j;
        while (q < kMaxNotes && durs[q] == 0) ++q;
        int start = durs[j] == 0 ? j : j - 1;
        while (start > 1 && durs[start - 1] == 0) --start;
        xtuplet_ratio(a, s.voice, start - 1, q, n.actual_notes, n.normal_notes);
        plain_type(dur * mx::make_rational(n.actual_notes, n.normal_notes), n.type, n.dots);
        if (j == start) {
            n.tuplet = Elem("tuplet");
            n.tuplet.attr("type", "start").attr("number", "1");
            if (btest(f4, nf4::kXtupNoNumber)) n.tuplet.attr("show-number", "none");
            int shown = igetbits(f3, nf3::kXtupNumber);
            if (shown > 0) n.tuplet.child(Elem("tuplet-actual").child(Elem("tuplet-number", std::to_string(shown))));
        }
        if (j == q) n.tuplet = Elem("tuplet").attr("type", "stop").attr("number", "1");
    } else if (n.rest && (dur == mx::make_rational(a.bar_len_cur, 1) || btest(f4, nf4::kWholeBarRest))) {
        n.measure_rest = true;
    } else {
        plain_type(dur, n.type, n.dots);
    }
}

// The chord notes of main note j (its record order), spelled before the main
// note as the MIDI output reads them. Marks whether one carries the arpeggio.
std::vector<std::pair<Note, int>> chord_notes(Job& job, const Stream& s, int j, mx::AccidentalState& st,
                                              std::map<int, int>& carried_used, bool& arpeggio) {
    const All& a = job.all;
    std::vector<std::pair<Note, int>> notes;
    if (!btest(a.note_flags_2[s.voice][j], nf2::kHasChord)) return notes;
    for (int k = 1; k <= a.chord_count; ++k) {
        std::uint32_t w1 = a.chord_w1[k];
        if (igetbits(w1, chord1::kMainNote) != j || chord_voice(w1) != s.voice) continue;
        int level = igetbits(w1, chord1::kLevel);
        int acc = btest(w1, chord1::kHasAccid)
                      ? igetbits(w1, chord1::kAccid) + (btest(w1, chord1::kAccidDoubled) ? 4 : 0)
                      : 0;
        Note c;
        c.chord = true;
        c.voice = s.xml_voice;
        c.staff = s.xml_staff;
        bool carried = false;
        set_pitch(job, c, level, sounding_alter(job, s.key, st, level, acc, true, carried));
        if (carried) carried_used[level] = st.carried[level];
        if (acc != 0 && !btest(w1, chord1::kAccidHidden)) {
            c.accidental = accidental_name(acc);
            c.cautionary = btest(w1, chord1::kOptC);
        }
        if (btest(w1, chord1::kArpeggio)) arpeggio = true;
        add_ornament_word(job, a.chord_w3[k], c);
        notes.emplace_back(c, level);
    }
    return notes;
}

// Writes note j (a rest, or a note with its chord notes) and returns the
// written heads with their levels, the main note first.
std::vector<std::pair<NoteRef, int>> write_heads(Job& job, const BarLayout& lay, const Stream& s, int j, Note n,
                                                 std::map<int, int>& carried_used) {
    const All& a = job.all;
    MusicXmlExport& x = job.musicxml;
    std::uint32_t f3 = a.note_flags_3[s.voice][j], orn = a.note_orn[s.voice][j];
    std::vector<std::pair<NoteRef, int>> heads;
    add_ornament_word(job, orn, n);
    if (n.rest) {
        heads.emplace_back(push_item(x, s.part, n), 0);
        return heads;
    }
    mx::AccidentalState& st = x.accidentals[line_key(s.staff, s.line)];
    bool arpeggio = btest(orn, norn::kArpeggio);
    std::vector<std::pair<Note, int>> chord = chord_notes(job, s, j, st, carried_used, arpeggio);
    int level = a.note_level[s.voice][j];
    int acc = igetbits(f3, nf3::kAccid);
    bool carried = false;
    set_pitch(job, n, level, sounding_alter(job, s.key, st, level, acc, true, carried));
    if (carried) carried_used[level] = st.carried[level];
    if (acc != 0 && !btest(f3, nf3::kOptI)) {
        n.accidental = accidental_name(acc);
        n.cautionary = btest(a.note_flags_5[s.voice][j], nf5::kOptC);
    }
    bool beamed = false;
    std::string stem = stem_of(job, lay, s, j, beamed);
    bool long_note = n.type.empty() ? !(n.dur < mx::make_rational(64, 1))
                                    : n.type == "whole" || n.type == "breve" || n.type == "long";
    if (beamed || !long_note) n.stem = stem;
    add_breath(job, s.voice, j, n);
    n.arpeggiate = arpeggio;
    heads.emplace_back(push_item(x, s.part, n), level);
    for (auto& [c, l] : chord) {
        c.dur = n.dur;
        c.type = n.type;
        c.dots = n.dots;
        c.actual_notes = n.actual_notes;
        c.normal_notes = n.normal_notes;
        c.stem = n.stem;
        c.arpeggiate = arpeggio;
        heads.emplace_back(push_item(x, s.part, c), l);
    }
    return heads;
}

// The grace groups of note j that stand before it (after == false) or after
// it (options A and W), with the slurs that join them to the note.
void grace_groups(Job& job, const Stream& s, int j, bool after, NoteRef main, std::vector<NoteRef>* before) {
    const Comgrace& g = job.comgrace;
    for (int k = 1; k <= g.grace_count; ++k) {
        if (g.grace_voice[k] != s.voice || g.grace_main[k] != j || (g.grace_after[k] != 0) != after) continue;
        std::vector<NoteRef> notes = grace_group(job, s, k);
        if (notes.empty()) continue;
        if (!after && g.grace_slur[k] && before) *before = {notes.front()};
        if (after && g.grace_slur[k]) slur_between(job, s.part, main, notes.back(), "");
    }
}

// Writes one voice of the bar.
void write_stream(Job& job, const BarLayout& lay, Stream& s, const std::vector<MidBarKey>& keys, bool key_stream) {
    All& a = job.all;
    MusicXmlExport& x = job.musicxml;
    a.ivx = s.voice;
    a.iv = s.staff;
    int first = bar_first(a, s.voice), last = bar_last(a, s.voice);
    mx::AccidentalState& st = x.accidentals[line_key(s.staff, s.line)];
    std::map<int, NoteRef> main_refs;
    std::vector<MidBarKey> keys_left = keys;

    for (int j = first; j <= last; ++j) {
        before_note(job, s, j, j == first, keys, keys_left, key_stream);
        Rational dur = note_duration(a, s.voice, j);
        bool rest = btest(a.note_flags_5[s.voice][j], nf5::kRest);
        if (rest && btest(a.note_flags_4[s.voice][j], nf4::kBlankRest)) {
            mx::Forward fw;
            fw.dur = dur;
            fw.voice = s.xml_voice;
            fw.staff = s.xml_staff;
            push_item(x, s.part, fw);
            st.carried.clear();
            s.time = s.time + dur;
            continue;
        }
        std::vector<NoteRef> slurred_grace;  // the first grace note of a slurred group before the note
        grace_groups(job, s, j, false, NoteRef{}, &slurred_grace);

        Note n;
        n.voice = s.xml_voice;
        n.staff = s.xml_staff;
        n.dur = dur;
        n.rest = rest;
        note_value(job, s, j, dur, n);
        std::map<int, int> carried_used;
        std::vector<std::pair<NoteRef, int>> heads = write_heads(job, lay, s, j, n, carried_used);
        NoteRef main = heads.front().first;
        main_refs[j] = main;
        if (btest(a.note_flags_4[s.voice][j], nf4::kSlur)) note_slurs(job, s, j, heads, st);
        if (!slurred_grace.empty()) slur_between(job, s.part, slurred_grace.front(), main, "");
        after_note(job, s, main, rest, carried_used);
        std::uint32_t orn = a.note_orn[s.voice][j];
        if (btest(orn, ornbit::kTrill) || btest(orn, ornbit::kTrillVariant)) trill_line(job, s, j, main);
        grace_groups(job, s, j, true, main, nullptr);
        s.time = s.time + dur;
    }
    // A key whose time no note of this stream reaches comes at its end.
    for (const MidBarKey& k : keys_left)
        if (key_stream && k.voice != s.voice && k.part != s.part) push_item(x, s.part, key_attributes(a.key));
    for (int bi = 1; bi <= lay.beam_count[s.voice]; ++bi) set_beams(job, s, bi, main_refs);
}

// ---- Bar lines and voltas ----

// The ending numbers of a volta label: the numbers it holds, ranges spelled out.
std::string ending_number(const std::string& label, int fallback) {
    std::vector<int> numbers;
    bool range = false;
    for (std::size_t i = 0; i < label.size();) {
        if (label[i] >= '1' && label[i] <= '9') {
            int n = 0;
            while (i < label.size() && label[i] >= '0' && label[i] <= '9' && n < 1000) n = 10 * n + (label[i++] - '0');
            if (range && !numbers.empty()) {
                int from = numbers.back();
                for (int k = from + 1; k < n && k - from < 100; ++k) numbers.push_back(k);
            }
            numbers.push_back(n);
            range = false;
            continue;
        }
        if (label[i] == '-') range = true;
        ++i;
    }
    if (numbers.empty()) numbers.push_back(fallback);
    std::string s;
    for (int n : numbers) s += (s.empty() ? "" : ", ") + std::to_string(n);
    return s;
}

// Applies a bar line or volta end that the input gives at the start of this bar
// to the right side of every part's last measure.
void previous_right(MusicXmlExport& x, const BarSide& side) {
    for (Part& p : x.score.parts) {
        if (p.measures.empty()) continue;
        BarSide& r = p.measures.back().right;
        if (!side.style.empty()) r.style = side.style;
        if (!side.repeat.empty()) r.repeat = side.repeat;
        if (!side.ending_type.empty()) {
            r.ending_type = side.ending_type;
            r.ending_number = side.ending_number;
        }
    }
}

Elem time_element(Job& job, int timing_num) {
    All& a = job.all;
    int beats = timing_num > 0 ? timing_num : 1;
    int beat_len = a.lenbar / beats;
    int beat_type = beat_len > 0 && 64 % beat_len == 0 ? 64 / beat_len : 4;
    if (beat_len * beats != a.lenbar || (beat_type & (beat_type - 1)) != 0) {
        beats = a.lenbar;
        beat_type = 64;
        while (beats % 2 == 0 && beat_type > 1) {
            beats /= 2;
            beat_type /= 2;
        }
    }
    int pn = a.print_meter_num, pd = a.print_meter_den;
    Elem t("time");
    auto fraction = [&](int n, int d) {
        t.child(Elem("beats", std::to_string(n)));
        t.child(Elem("beat-type", std::to_string(d)));
    };
    if (pd == 0 || (pn == 0 && pd > 7)) {
        t.attr("print-object", "no");
    } else if (pn >= 1) {
        if (pd > 0 && 64 % pd == 0 && pn * (64 / pd) == a.lenbar) {
            fraction(pn, pd);
            return t;
        }
        leave_out(job, "printed meters that differ from the bar length");
    } else if (pn < 0) {
        leave_out(job, "special meter signs");
    } else if (pd <= 4) {
        t.attr("symbol", "single-number");
    } else if (pd == 5) {
        t.attr("symbol", "cut");
    } else if (pd == 6) {
        t.attr("symbol", "common");
    } else {
        leave_out(job, "special meter signs");
    }
    fraction(beats, beat_type);
    return t;
}

int timing_beats(const Job& job) { return job.musicxml.timing_num > 0 ? job.musicxml.timing_num : job.header2.meter_num; }

Elem print_element(bool page) {
    Elem e("print");
    e.attr(page ? "new-page" : "new-system", "yes");
    return e;
}

void add_credits(Job& job) {
    MusicXmlExport& x = job.musicxml;
    if (!x.titles_pending) return;
    x.titles_pending = false;
    auto add = [&](const std::string& type, const std::string& text) {
        if (!text.empty()) x.score.credits.push_back({x.page, type, text});
    };
    add("title", x.title_text);
    add("composer", x.title_composer);
    add("part name", x.title_inst);
    if (x.score.work_title.empty()) x.score.work_title = x.title_text;
    if (x.score.composer.empty()) x.score.composer = x.title_composer;
}

// Empty measures of every part for the extra bars of a multibar rest.
void multibar_measures(Job& job, int extra) {
    All& a = job.all;
    MusicXmlExport& x = job.musicxml;
    for (int m = 0; m < extra; ++m) {
        std::string number = std::to_string(x.next_number++);
        for (std::size_t p = 0; p < x.score.parts.size(); ++p) {
            Part& part = x.score.parts[p];
            Measure meas;
            meas.number = number;
            part.measures.push_back(meas);
            for (int staff = part.first_staff + part.staves - 1; staff >= part.first_staff; --staff) {
                Note n;
                n.rest = n.measure_rest = true;
                n.dur = mx::make_rational(a.bar_len_cur, 1);
                n.voice = voice_number(part, staff, 1);
                n.staff = staff_in_part(part, staff);
                push_item(x, static_cast<int>(p), n);
                if (staff > part.first_staff) push_item(x, static_cast<int>(p), mx::Backup{n.dur});
            }
        }
    }
}

// At the bar's end the accidentals of every voice line lapse, except one that a
// tie carries over the bar line.
void end_bar_accidentals(MusicXmlExport& x) {
    for (auto& [line, st] : x.accidentals) {
        if (st.tie_level != 0)
            if (auto it = st.bar.find(st.tie_level); it != st.bar.end()) st.carried[st.tie_level] = it->second;
        st.bar.clear();
    }
}

// The bar line that the first note of voice 1 asks for before this bar: it
// ends the previous measure, with the end of an open volta.
BarSide bar_line_before(Job& job) {
    const All& a = job.all;
    MusicXmlExport& x = job.musicxml;
    int first1 = bar_first(a, 1);
    std::uint32_t f4 = a.note_flags_4[1][first1];
    BarSide prev;
    if (btest(f4, nf4::kRightRepeat)) {
        prev.style = "light-heavy";
        prev.repeat = "backward";
    } else if (btest(f4, nf4::kDoubleBar)) {
        prev.style = "light-light";
    } else if (btest(f4, nf4::kHeavyDoubleBar)) {
        prev.style = "light-heavy";
    } else if (btest(a.note_orn[1][first1], norn::kZalaligne)) {
        prev.style = "none";
    }
    if (btest(f4, nf4::kVoltaEnd) && !x.ending_number.empty()) {
        prev.ending_type = btest(f4, nf4::kVoltaBoxed) ? "stop" : "discontinue";
        prev.ending_number = x.ending_number;
        x.ending_number.clear();
    }
    return prev;
}

// The left side of this bar: a left repeat and the start of a volta.
BarSide bar_line_opening(Job& job) {
    const All& a = job.all;
    MusicXmlExport& x = job.musicxml;
    std::uint32_t f4 = a.note_flags_4[1][bar_first(a, 1)];
    BarSide left;
    if (btest(f4, nf4::kLeftRepeat)) {
        left.style = "heavy-light";
        left.repeat = "forward";
    }
    if (btest(f4, nf4::kVoltaStart)) {
        // A volta asked for after the last note of the block before keeps its own label.
        const std::string& carried = job.p2drv.volta_carried_label;
        std::string label = !carried.empty() ? trimmed(carried)
                                             : (x.volta_next <= a.volta_count ? trimmed(a.volta_text[x.volta_next]) : "");
        if (carried.empty()) x.volta_next += 1;
        x.volta_total += 1;
        std::size_t blank = label.find(' ');
        if (blank != std::string::npos) label.resize(blank);
        left.ending_type = "start";
        left.ending_number = ending_number(label, x.volta_total);
        left.ending_text = label;
        x.ending_number = left.ending_number;
    }
    return left;
}

// Key changes inside the bar, with the time of their note in the bar.
std::vector<MidBarKey> mid_bar_keys(const Job& job) {
    const All& a = job.all;
    std::vector<MidBarKey> keys;
    for (int iv = 1; iv <= a.staff_count; ++iv)
        for (int jv = 1; jv <= a.nvmx[iv]; ++jv) {
            int v = a.ivmx[iv][jv];
            Rational t;
            for (int j = bar_first(a, v); j <= bar_last(a, v); ++j) {
                if (j > bar_first(a, v) && btest(a.note_flags_2[v][j], nf2::kKeyChange))
                    keys.push_back({part_of_staff(job.musicxml, iv), v, j, t});
                t = t + note_duration(a, v, j);
            }
        }
    return keys;
}

// The attributes at the start of the measure: everything in the first one,
// afterwards the key, meter and clef changes at this bar and a multibar rest.
Attributes measure_attributes(Job& job, const Part& part, bool first_measure) {
    const All& a = job.all;
    const MusicXmlExport& x = job.musicxml;
    const mx::BarStart& bs = x.bar_start;
    const Commidi& midi = job.commidi;
    Attributes at;
    at.divisions = first_measure;
    if (first_measure || bs.key_change) {
        at.has_key = true;
        at.fifths = x.key;
    }
    if (first_measure || bs.meter_change) at.time = time_element(job, timing_beats(job));
    if (first_measure) at.staves = part.staves;
    for (int staff = part.first_staff + part.staves - 1; staff >= part.first_staff; --staff) {
        int code = first_measure ? numclef(job.header2.clef_chars[staff]) : -1;
        int change = bs.clef[staff];
        if (change > 0) code = change - 1;
        if (code == 9) code = 7;  // the French violin clef
        if (code >= 0) at.clefs.emplace_back(staff_in_part(part, staff), code);
        if (first_measure && midi.midi_on) {
            int track = midi.track_of_voice1[staff];
            int semitones = track >= 0 && track < kMidiTrackSlots ? midi.track_transpose[static_cast<std::size_t>(track)] : 0;
            if (semitones != 0) at.transposes.emplace_back(staff_in_part(part, staff), semitones);
        }
    }
    if (a.mbrest_bar == a.bar_in_block && a.mbrest_len >= 2) at.multiple_rest = a.mbrest_len;
    return at;
}

// The tempo when the MIDI settings change it, and header text lines, at the
// start of the top part's measure.
void top_part_directions(Job& job) {
    MusicXmlExport& x = job.musicxml;
    const Pass2Options& opt = job.p2opt;
    int tempo = job.commidi.midi_on ? job.commidi.tempo_bpm : 0;
    if (tempo > 0 && tempo != x.tempo_seen) {
        Direction d;
        d.placement = "above";
        d.types.push_back(
            Elem("metronome").child(Elem("beat-unit", "quarter")).child(Elem("per-minute", std::to_string(tempo))));
        d.sound_tempo = tempo;
        push_item(x, 0, d);
        x.tempo_seen = tempo;
    }
    for (int k = 1; k <= opt.text_line_count; ++k) {
        char kind = opt.text_line_kind[k];
        if (kind == 'l') leave_out(job, "lyric lines");
        if (kind != 'h') continue;
        Direction d;
        d.placement = "above";
        d.types.push_back(Elem("words", trimmed(opt.text_line[k])));
        push_item(x, 0, d);
    }
}

// The voices of part pi in this bar, staff by staff from the top, each after
// a backup to the measure's start.
void write_part(Job& job, const BarLayout& lay, int pi, const std::vector<MidBarKey>& keys) {
    const All& a = job.all;
    MusicXmlExport& x = job.musicxml;
    const Part& part = x.score.parts[static_cast<std::size_t>(pi)];
    bool first_stream = true;
    for (int staff = part.first_staff + part.staves - 1; staff >= part.first_staff; --staff) {
        for (int jv = 1; jv <= a.nvmx[staff]; ++jv) {
            Stream s;
            s.part = pi;
            s.staff = staff;
            s.line = jv;
            s.voice = a.ivmx[staff][jv];
            s.xml_voice = voice_number(part, staff, jv);
            s.xml_staff = staff_in_part(part, staff);
            s.key = x.key;
            write_stream(job, lay, s, keys, first_stream);
            first_stream = false;
            bool last_stream = staff == part.first_staff && jv == a.nvmx[staff];
            if (!last_stream && s.time.num > 0) push_item(x, pi, mx::Backup{s.time});
        }
    }
}

}  // namespace

void musicxml_block(Job& job) {
    if (!active(job)) return;
    MusicXmlExport& x = job.musicxml;
    const All& a = job.all;
    const HeaderData& h = job.header2;
    if (job.p2drv.first_block) {
        bool on = x.on;
        x = MusicXmlExport{};
        x.on = on;
        x.key = job.p2tex.start_key;
        x.next_number = a.pickup_len > 0 ? 0 : 1;
        x.timing_num = h.meter_num;
        x.score.musicsize = job.c1omget.musicsize;
        x.score.page_width_pt = job.p2tex.page_width_pt;
        x.score.page_height_pt = job.p2tex.page_height_pt;
        int staff = 1;
        for (int i = 1; i <= h.noinst && i <= kMaxInstruments; ++i) {
            Part p;
            p.first_staff = staff;
            p.staves = std::max(1, h.inst_staff_count[i]);
            p.name = trimmed(h.inst_name[i]);
            staff += p.staves;
            x.score.parts.insert(x.score.parts.begin(), p);
        }
        for (std::size_t p = 0; p < x.score.parts.size(); ++p) x.score.parts[p].id = "P" + std::to_string(p + 1);
        if (h.has_preamble_block) leave_out(job, "literal TeX");
    }
    x.volta_next = 1;
    const Comtitl& t = job.comtitl;
    if (t.title_pending) {
        x.titles_pending = true;
        x.title_inst = trimmed(t.title_inst_text);
        x.title_text = trimmed(t.title_text);
        x.title_composer = trimmed(t.title_composer_text);
    }
    if (job.comfig.fig_count > 0) leave_out(job, "figured bass");
    if (job.comgrace.has_type2) leave_out(job, "literal TeX");
    if (job.p2opt.movement.noinst > 0) leave_out(job, "changes of the instrument list at a movement");
}

void musicxml_bar_start(Job& job) {
    if (!active(job)) return;
    MusicXmlExport& x = job.musicxml;
    const All& a = job.all;
    const Pass2Driver& d = job.p2drv;
    mx::BarStart s;
    s.new_system = d.new_system && d.system_counter >= 1;
    s.new_page = s.new_system && d.system_in_page == 0;
    // A movement break acts at the start of a system.
    s.movement = s.new_system && job.p2opt.movement_pending != 0;
    if (a.meter_num != 0) {
        s.meter_change = true;
        x.timing_num = a.meter_num;
    }
    for (int iv = 1; iv <= a.staff_count; ++iv)
        for (int jv = 1; jv <= a.nvmx[iv]; ++jv) {
            int v = a.ivmx[iv][jv];
            int j = bar_first(a, v);
            if (j > bar_last(a, v)) continue;
            std::uint32_t f4 = a.note_flags_4[v][j];
            if (btest(f4, nf4::kClefChange)) s.clef[iv] = igetbits(f4, nf4::kClefNumber) + 1;
            if (btest(a.note_flags_2[v][j], nf2::kKeyChange)) s.key_change = true;
        }
    x.bar_start = s;
}

void musicxml_bar(Job& job, const BarLayout& lay) {
    if (!active(job)) return;
    All& a = job.all;
    MusicXmlExport& x = job.musicxml;
    const mx::BarStart& bs = x.bar_start;
    int saved_iv = a.iv, saved_ivx = a.ivx;
    bool first_measure = x.score.parts.empty() || x.score.parts.front().measures.empty();

    previous_right(x, bar_line_before(job));
    if (bs.new_page) x.page += 1;
    if (bs.movement) leave_out(job, "movement breaks (written as system breaks)");
    if (first_measure || bs.new_page) add_credits(job);
    BarSide left = bar_line_opening(job);
    bool multibar = a.mbrest_bar == a.bar_in_block && a.mbrest_len >= 2;
    std::string number = std::to_string(x.next_number++);
    std::vector<MidBarKey> keys = mid_bar_keys(job);
    if (bs.key_change) x.key = a.key;

    for (std::size_t p = 0; p < x.score.parts.size(); ++p) {
        int pi = static_cast<int>(p);
        Measure m;
        m.number = number;
        m.implicit = job.p2drv.first_block && a.pickup_len != 0 && a.bar_in_block == 1;
        m.left = left;
        x.score.parts[p].measures.push_back(m);
        if (bs.new_system) push_item(x, pi, print_element(bs.new_page));
        Attributes at = measure_attributes(job, x.score.parts[p], first_measure);
        if (at.divisions || at.has_key || !at.time.name.empty() || !at.clefs.empty() || at.multiple_rest > 0)
            push_item(x, pi, at);
        if (p == 0) top_part_directions(job);
        write_part(job, lay, pi, keys);
    }
    if (job.commidi.pauses_replays > x.pauses_seen) {
        x.pauses_seen = job.commidi.pauses_replays;
        leave_out(job, "MIDI pauses and macro replays");
    }
    if (!keys.empty()) x.key = a.key;
    end_bar_accidentals(x);
    if (multibar) multibar_measures(job, a.mbrest_len - 1);
    a.iv = saved_iv;
    a.ivx = saved_ivx;
}

}  // namespace zuv
