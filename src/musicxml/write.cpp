// The MusicXML text of a score: every element is written with its children in
// the order the MusicXML 4.0 schema asks for.
#include <cmath>
#include <numeric>
#include <string>

#include "musicxml/musicxml.h"

namespace zuv {

namespace mx {

namespace {

// Tuplets of many sizes could need ever more divisions; beyond this many per
// 64th note the remaining durations are rounded to the grid.
constexpr std::int64_t kMaxDivisionsPer64th = 27720;  // lcm(1..12)

// A zero leaves the other value as it is, so a duration of zero does not change the common factor.
std::int64_t gcd64(std::int64_t a, std::int64_t b) { return std::gcd(a < 0 ? -a : a, b < 0 ? -b : b); }

// Takes the UTF-8 sequence of `s` that starts at `i` (a byte of 0x80 or more);
// false, and no advance, when the bytes there are not one.
bool utf8_sequence(const std::string& s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow. 0x80 to 0xC1 and 0xF5 upwards cannot begin a
    // sequence and give 0.
    std::size_t extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    // The last byte needed is s[i + extra], so a sequence cut off by the end of the text fails
    // here, before the loop could read past it.
    if (extra == 0 || i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    // The index moves only after every following byte has passed; escaped relies on this to take
    // the same byte again as Latin-1.
    i += extra + 1;
    return true;
}

// Text as XML character data: markup characters escaped, control characters
// dropped, bytes that are not UTF-8 taken as Latin-1.
std::string escaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t start = i;
            if (utf8_sequence(s, i)) {
                out.append(s, start, i - start);
            } else {
                // A Latin-1 byte becomes two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 |
                // 0x29 = 0xA9.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
                ++i;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // The tab is the one character below 0x20 that is kept; line feeds and carriage
                // returns inside a text are dropped too.
                if (c >= 0x20 || c == '\t') out += static_cast<char>(c);
                break;
        }
    }
    return out;
}

// Appends elements to one growing string, indented by the number of elements now open. Each open
// needs a close with the same name, in reverse order; nothing here checks this, and a missing
// close leaves both the nesting and the indentation wrong. Values are escaped on the way in, but
// element and attribute names are written as given.
class Writer {
public:
    // Durations are written in divisions: per64th divisions of the grid to a
    // 64th note, then divided by the factor common to all of them.
    Writer(std::int64_t per64th, std::int64_t factor) : per64th_(per64th), factor_(factor) {}

    // Open to the caller because musicxml_text puts the XML declaration and the document type in
    // front of the first element directly.
    std::string text;

    void open(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attrs = {}) {
        start_tag(name, attrs, false);
        // The depth grows only after the start tag is written, and close lowers it before
        // indenting, so both tags of an element stand in the same column.
        ++depth_;
    }
    void close(const std::string& name) {
        --depth_;
        indent();
        text += "</" + name + ">\r\n";
    }
    void leaf(const std::string& name, const std::string& value,
              const std::vector<std::pair<std::string, std::string>>& attrs = {}) {
        indent();
        text += "<" + name + attributes(attrs) + ">" + escaped(value) + "</" + name + ">\r\n";
    }
    void empty(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attrs = {}) {
        start_tag(name, attrs, true);
    }
    // Picks the form from the content: no text and no children gives a self-closing tag, text
    // alone gives one line, and children are written by recursion. The text of an element that
    // also has children is not written.
    void elem(const Elem& e) {
        if (e.children.empty() && e.text.empty()) {
            empty(e.name, e.attrs);
        } else if (e.children.empty()) {
            leaf(e.name, e.text, e.attrs);
        } else {
            open(e.name, e.attrs);
            for (const Elem& c : e.children) elem(c);
            close(e.name);
        }
    }
    std::string duration(Rational r) const {
        // Whole divisions; a duration off the grid (see kMaxDivisionsPer64th) is rounded.
        long double v = static_cast<long double>(r.num) * static_cast<long double>(per64th_) /
                        static_cast<long double>(r.den);
        // The division leaves no remainder, since common_factor rounded the same durations in the
        // same way when it found the factor. With 3 grid steps to a 64th note and a factor of 8, a
        // duration of 16/3 is 16 steps and is written as 2.
        return std::to_string(static_cast<long long>(std::llround(v)) / factor_);
    }

private:
    std::int64_t per64th_;
    std::int64_t factor_;
    int depth_ = 0;

    void indent() { text.append(static_cast<std::size_t>(2 * depth_), ' '); }
    static std::string attributes(const std::vector<std::pair<std::string, std::string>>& attrs) {
        std::string s;
        for (const auto& [k, v] : attrs) s += " " + k + "=\"" + escaped(v) + "\"";
        return s;
    }
    void start_tag(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attrs,
                   bool self_closing) {
        indent();
        text += "<" + name + attributes(attrs) + (self_closing ? "/>\r\n" : ">\r\n");
    }
};

// The divisions of a 64th note that make every duration of the score whole.
void collect_denominators(const Score& score, std::int64_t& lcm) {
    // Grows the least common multiple one denominator at a time, dividing before multiplying: 4
    // and 6 give 4 / 2 * 6 = 12. A denominator that would push it over the limit is passed over
    // and the old value kept, so later ones that still fit are taken; past the limit the result
    // depends on the order of the notes.
    auto take = [&](Rational r) {
        if (r.den <= 0) return;
        std::int64_t l = lcm / gcd64(lcm, r.den) * r.den;
        if (l <= kMaxDivisionsPer64th) lcm = l;
    };
    for (const Part& p : score.parts)
        for (const Measure& m : p.measures)
            for (const Item& it : m.items) {
                if (const Note* n = std::get_if<Note>(&it)) {
                    // Grace notes are written without a duration, so what their field holds must
                    // not make the grid finer. The same test stands in common_factor.
                    if (!n->grace) take(n->dur);
                } else if (const Backup* b = std::get_if<Backup>(&it)) {
                    take(b->dur);
                } else if (const Forward* f = std::get_if<Forward>(&it)) {
                    take(f->dur);
                }
            }
}

// A common factor of every duration in divisions and of the quarter note, so
// that the divisions per quarter note are as few as they can be.
std::int64_t common_factor(const Score& score, std::int64_t per64th) {
    // Starts from the quarter note, 16 64ths, so that the result also divides it and the divisions
    // per quarter come out whole.
    std::int64_t g = 16 * per64th;
    auto take = [&](Rational r) {
        long double v = static_cast<long double>(r.num) * static_cast<long double>(per64th) /
                        static_cast<long double>(r.den);
        // This rounding must stay the same as in Writer::duration; otherwise the factor might not
        // divide the number written there.
        g = gcd64(g, static_cast<std::int64_t>(std::llround(v)));
    };
    for (const Part& p : score.parts)
        for (const Measure& m : p.measures)
            for (const Item& it : m.items) {
                if (const Note* n = std::get_if<Note>(&it)) {
                    if (!n->grace) take(n->dur);
                } else if (const Backup* b = std::get_if<Backup>(&it)) {
                    take(b->dur);
                } else if (const Forward* f = std::get_if<Forward>(&it)) {
                    take(f->dur);
                }
            }
    // The factor is used as a divisor by the writer and by musicxml_text, so it must never be
    // zero.
    return g <= 0 ? 1 : g;
}

// Indexed by a note's step without a check, so the step must be 0 to 6.
constexpr const char* kSteps = "CDEFGAB";

void write_clef(Writer& w, int staff, int code, bool numbered) {
    static constexpr char kSign[8] = {'G', 'C', 'C', 'C', 'C', 'F', 'F', 'G'};
    static constexpr int kLine[8] = {2, 1, 2, 3, 4, 3, 4, 1};
    int c = code >= 0 && code <= 7 ? code : 0;
    if (numbered)
        w.open("clef", {{"number", std::to_string(staff)}});
    else
        w.open("clef");
    w.leaf("sign", std::string(1, kSign[c]));
    w.leaf("line", std::to_string(kLine[c]));
    w.close("clef");
}

// The schema fixes the order of these children, so a new one must go in at its own place and not
// simply at the end.
void write_attributes(Writer& w, const Attributes& a, const Part& part, std::int64_t divisions) {
    w.open("attributes");
    if (a.divisions) w.leaf("divisions", std::to_string(divisions));
    if (a.has_key) {
        w.open("key");
        w.leaf("fifths", std::to_string(a.fifths));
        w.close("key");
    }
    if (!a.time.name.empty()) w.elem(a.time);
    if (a.staves > 1) w.leaf("staves", std::to_string(a.staves));
    for (const auto& [staff, code] : a.clefs) write_clef(w, staff, code, part.staves > 1);
    for (const auto& [staff, semitones] : a.transposes) {
        std::vector<std::pair<std::string, std::string>> attrs;
        if (part.staves > 1) attrs.emplace_back("number", std::to_string(staff));
        w.open("transpose", attrs);
        // Division truncates towards zero, so the octaves and the rest have the same sign: -14
        // semitones give -1 octave and a rest of -2.
        int octaves = semitones / 12;
        int rest = semitones - 12 * octaves;
        w.leaf("diatonic", std::to_string(rest * 7 / 12));
        w.leaf("chromatic", std::to_string(rest));
        if (octaves != 0) w.leaf("octave-change", std::to_string(octaves));
        w.close("transpose");
    }
    if (a.multiple_rest > 0) {
        w.open("measure-style");
        w.leaf("multiple-rest", std::to_string(a.multiple_rest));
        w.close("measure-style");
    }
    w.close("attributes");
}

// Writes one note with its children in the fixed order of the schema, which is why the fields are
// not taken in the order Note declares them. The ties appear twice: as tie for the sound, ahead of
// the voice, and as tied for the drawn curve, inside the notations.
void write_note(Writer& w, const Note& n, const Part& part) {
    w.open("note");
    if (n.grace) {
        if (n.grace_slash)
            w.empty("grace", {{"slash", "yes"}});
        else
            w.empty("grace");
    }
    // Marks the note as sounding together with the note before it, so the order of a chord's notes
    // in the measure's items matters.
    if (n.chord) w.empty("chord");
    if (n.rest) {
        if (n.measure_rest)
            w.empty("rest", {{"measure", "yes"}});
        else
            w.empty("rest");
    } else {
        w.open("pitch");
        w.leaf("step", std::string(1, kSteps[n.step]));
        if (n.alter != 0) w.leaf("alter", std::to_string(n.alter));
        w.leaf("octave", std::to_string(n.octave));
        w.close("pitch");
    }
    if (!n.grace) w.leaf("duration", w.duration(n.dur));
    // A note in the middle of a chain of ties has both flags set; the stop of the earlier tie is
    // written before the start of the next.
    if (n.tie_stop) w.empty("tie", {{"type", "stop"}});
    if (n.tie_start) w.empty("tie", {{"type", "start"}});
    w.leaf("voice", std::to_string(n.voice));
    if (!n.type.empty()) w.leaf("type", n.type);
    for (int d = 0; d < n.dots; ++d) w.empty("dot");
    if (!n.accidental.empty()) {
        if (n.cautionary)
            w.leaf("accidental", n.accidental, {{"cautionary", "yes"}, {"parentheses", "yes"}});
        else
            w.leaf("accidental", n.accidental);
    }
    // Both numbers are written or neither, decided by actual_notes alone; a triplet has 3 actual
    // notes in the time of 2 normal ones.
    if (n.actual_notes > 0) {
        w.open("time-modification");
        w.leaf("actual-notes", std::to_string(n.actual_notes));
        w.leaf("normal-notes", std::to_string(n.normal_notes));
        w.close("time-modification");
    }
    if (!n.stem.empty()) w.leaf("stem", n.stem);
    if (n.parentheses) w.leaf("notehead", "normal", {{"parentheses", "yes"}});
    if (part.staves > 1) w.leaf("staff", std::to_string(n.staff));
    for (const auto& [level, value] : n.beams) w.leaf("beam", value, {{"number", std::to_string(level)}});
    // Lists each kind of notation written below, so that no empty notations element appears. A
    // kind added below must be added here too, or it is lost on notes that have no other notation.
    bool notations = n.tie_start || n.tie_stop || !n.slurs.empty() || !n.tuplet.name.empty() || !n.ornaments.empty() ||
                     !n.accidental_marks.empty() || !n.articulations.empty() || !n.fermatas.empty() || n.arpeggiate;
    if (notations) {
        w.open("notations");
        if (n.tie_stop) w.empty("tied", {{"type", "stop"}});
        if (n.tie_start) w.empty("tied", {{"type", "start"}});
        for (const Elem& s : n.slurs) w.elem(s);
        if (!n.tuplet.name.empty()) w.elem(n.tuplet);
        // Ornaments and articulations each need an enclosing element, while slurs, accidental
        // marks and fermatas stand directly under notations.
        if (!n.ornaments.empty()) {
            w.open("ornaments");
            for (const Elem& o : n.ornaments) w.elem(o);
            w.close("ornaments");
        }
        for (const Elem& a : n.accidental_marks) w.elem(a);
        if (!n.articulations.empty()) {
            w.open("articulations");
            for (const Elem& a : n.articulations) w.elem(a);
            w.close("articulations");
        }
        for (const Elem& f : n.fermatas) w.elem(f);
        if (n.arpeggiate) w.empty("arpeggiate");
        w.close("notations");
    }
    w.close("note");
}

void write_direction(Writer& w, const Direction& d, const Part& part) {
    std::vector<std::pair<std::string, std::string>> attrs;
    if (!d.placement.empty()) attrs.emplace_back("placement", d.placement);
    w.open("direction", attrs);
    // Each entry gets a direction-type of its own, so one direction can hold several, in the order
    // they were added.
    for (const Elem& t : d.types) {
        w.open("direction-type");
        w.elem(t);
        w.close("direction-type");
    }
    if (d.voice > 0) w.leaf("voice", std::to_string(d.voice));
    // A part with a single staff needs no staff number, so it is left out here as it is for notes
    // and forwards.
    if (d.staff > 0 && part.staves > 1) w.leaf("staff", std::to_string(d.staff));
    if (d.sound_tempo > 0) w.empty("sound", {{"tempo", std::to_string(d.sound_tempo)}});
    w.close("direction");
}

// Callers first ask BarSide::empty, so a side with nothing but an ending number or text gives no
// bar line. Style, ending and repeat follow the order of the schema.
void write_barline(Writer& w, const BarSide& b, const char* location) {
    w.open("barline", {{"location", location}});
    if (!b.style.empty()) w.leaf("bar-style", b.style);
    if (!b.ending_type.empty()) {
        std::vector<std::pair<std::string, std::string>> attrs = {{"number", b.ending_number},
                                                                  {"type", b.ending_type}};
        // Only the start of an ending carries the printed label; a stop or discontinue has just
        // the number and type.
        if (b.ending_type == "start")
            w.leaf("ending", b.ending_text, attrs);
        else
            w.empty("ending", attrs);
    }
    if (!b.repeat.empty()) w.empty("repeat", {{"direction", b.repeat}});
    w.close("barline");
}

void write_measure(Writer& w, const Measure& m, const Part& part, std::int64_t divisions) {
    std::vector<std::pair<std::string, std::string>> attrs = {{"number", m.number}};
    if (m.implicit) attrs.emplace_back("implicit", "yes");
    w.open("measure", attrs);
    // Shared by both loops: the second goes on where the first stopped, so each item is written
    // once.
    std::size_t k = 0;
    // A <print> comes first, then the left bar line.
    for (; k < m.items.size(); ++k) {
        const Elem* e = std::get_if<Elem>(&m.items[k]);
        // Only print elements at the very front are taken here; one that follows another item is
        // written in its place by the loop below.
        if (!e || e->name != "print") break;
        w.elem(*e);
    }
    if (!m.left.empty()) write_barline(w, m.left, "left");
    for (; k < m.items.size(); ++k) {
        const Item& it = m.items[k];
        if (const Note* n = std::get_if<Note>(&it)) {
            write_note(w, *n, part);
        } else if (const Backup* b = std::get_if<Backup>(&it)) {
            // A backup moves the time position back for the whole part, so unlike a forward it
            // names no voice or staff.
            w.open("backup");
            w.leaf("duration", w.duration(b->dur));
            w.close("backup");
        } else if (const Forward* f = std::get_if<Forward>(&it)) {
            w.open("forward");
            w.leaf("duration", w.duration(f->dur));
            w.leaf("voice", std::to_string(f->voice));
            if (part.staves > 1) w.leaf("staff", std::to_string(f->staff));
            w.close("forward");
        } else if (const Attributes* a = std::get_if<Attributes>(&it)) {
            write_attributes(w, *a, part, divisions);
        } else if (const Direction* d = std::get_if<Direction>(&it)) {
            write_direction(w, *d, part);
        } else if (const Elem* e = std::get_if<Elem>(&it)) {
            w.elem(*e);
        }
    }
    if (!m.right.empty()) write_barline(w, m.right, "right");
    w.close("measure");
}

// Layout values are rounded to whole tenths of a staff space.
std::string tenths(float value) {
    long long v = std::llround(static_cast<double>(value));
    return std::to_string(v);
}

}  // namespace

}  // namespace mx

// Goes through all durations twice before any text is written, because the divisions stand near
// the start of the file yet depend on every note. The grid is found first, then the factor that
// can be taken out of it, and the Writer gets both.
std::string musicxml_text(const mx::Score& score, const std::string& software) {
    using namespace mx;
    std::int64_t per64th = 1;
    collect_denominators(score, per64th);
    std::int64_t factor = common_factor(score, per64th);
    // Exact, as the factor divides the quarter note. With durations of 8 and 16/3 the grid is 3
    // per 64th, the steps are 24 and 16, and the factor with the quarter's 48 is 8: 6 divisions,
    // durations 3 and 2.
    std::int64_t divisions = 16 * per64th / factor;

    Writer w(per64th, factor);
    w.text += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n";
    w.text += "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
              "\"http://www.musicxml.org/dtds/partwise.dtd\">\r\n";
    w.open("score-partwise", {{"version", "4.0"}});
    if (!score.work_title.empty()) {
        w.open("work");
        w.leaf("work-title", score.work_title);
        w.close("work");
    }
    w.open("identification");
    if (!score.composer.empty()) w.leaf("creator", score.composer, {{"type", "composer"}});
    w.open("encoding");
    w.leaf("software", software);
    // Tells a reading program that accidentals, beams and stems are given explicitly, so it need
    // not guess at those that are absent.
    w.empty("supports", {{"element", "accidental"}, {"type", "yes"}});
    w.empty("supports", {{"element", "beam"}, {"type", "yes"}});
    w.empty("supports", {{"element", "stem"}, {"type", "yes"}});
    w.empty("supports", {{"attribute", "new-system"}, {"element", "print"}, {"type", "yes"}, {"value", "yes"}});
    w.empty("supports", {{"attribute", "new-page"}, {"element", "print"}, {"type", "yes"}, {"value", "yes"}});
    w.close("encoding");
    w.close("identification");

    // Page layout: 40 tenths are the staff height, which is the music size in points.
    float per_pt = 40.0f / static_cast<float>(score.musicsize > 0 ? score.musicsize : 20);
    // One inch in TeX points, added on each side of the text area; at a music size of 20 it comes
    // to 145 tenths.
    constexpr float kMarginPt = 72.27f;
    float page_w = (score.page_width_pt + 2 * kMarginPt) * per_pt;
    float page_h = (score.page_height_pt + 2 * kMarginPt) * per_pt;
    float margin = kMarginPt * per_pt;
    // Without a known page size there is no page layout, and the credits below get no position of
    // their own either.
    bool layout = score.page_width_pt > 0 && score.page_height_pt > 0;
    w.open("defaults");
    w.open("scaling");
    // The staff height in millimetres, cut to six characters and not rounded: a size of 20 gives
    // 7.0291.
    w.leaf("millimeters", std::to_string(static_cast<double>(score.musicsize) * 25.4 / 72.27).substr(0, 6));
    w.leaf("tenths", "40");
    w.close("scaling");
    if (layout) {
        w.open("page-layout");
        w.leaf("page-height", tenths(page_h));
        w.leaf("page-width", tenths(page_w));
        w.open("page-margins", {{"type", "both"}});
        w.leaf("left-margin", tenths(margin));
        w.leaf("right-margin", tenths(margin));
        w.leaf("top-margin", tenths(margin));
        w.leaf("bottom-margin", tenths(margin));
        w.close("page-margins");
        w.close("page-layout");
    }
    w.close("defaults");

    for (const Credit& c : score.credits) {
        w.open("credit", {{"page", std::to_string(c.page)}});
        w.leaf("credit-type", c.type);
        std::vector<std::pair<std::string, std::string>> attrs;
        if (layout) {
            // The position and the justify value below belong together: a title is centred on the
            // middle of the page, the composer ends at the right margin, and other credits start
            // at the left one. Changing one without the other would shift the text.
            float x = c.type == "title" ? page_w / 2 : c.type == "composer" ? page_w - margin : margin;
            // Heights count from the bottom of the page, so subtracting 60 puts the composer and
            // other credits on a line below the title.
            float y = c.type == "title" ? page_h - margin : page_h - margin - 60;
            attrs = {{"default-x", tenths(x)}, {"default-y", tenths(y)}};
        }
        attrs.emplace_back("font-size", c.type == "title" ? "20" : "10");
        attrs.emplace_back("justify", c.type == "title" ? "center" : c.type == "composer" ? "right" : "left");
        attrs.emplace_back("valign", "top");
        w.leaf("credit-words", c.text, attrs);
        w.close("credit");
    }

    // The list must come before the music, and each part further down refers to its entry here by
    // the same id.
    w.open("part-list");
    for (const Part& p : score.parts) {
        w.open("score-part", {{"id", p.id}});
        w.leaf("part-name", p.name);
        // A channel of 0 means that no MIDI settings were made for the part, so it gets neither of
        // the two instrument elements.
        if (p.midi_channel > 0) {
            // Both elements must carry this same id, as it ties the MIDI values to the instrument;
            // building it from the part's id keeps it distinct between parts.
            std::string instrument = p.id + "-I1";
            w.open("score-instrument", {{"id", instrument}});
            w.leaf("instrument-name", p.name);
            w.close("score-instrument");
            w.open("midi-instrument", {{"id", instrument}});
            w.leaf("midi-channel", std::to_string(p.midi_channel));
            w.leaf("midi-program", std::to_string(p.midi_program));
            w.leaf("pan", std::to_string(p.midi_pan));
            w.close("midi-instrument");
        }
        w.close("score-part");
    }
    w.close("part-list");

    for (const Part& p : score.parts) {
        w.open("part", {{"id", p.id}});
        // The part goes along with each measure because its number of staves decides whether staff
        // numbers are written.
        for (const Measure& m : p.measures) write_measure(w, m, p, divisions);
        w.close("part");
    }
    w.close("score-partwise");
    return w.text;
}

}  // namespace zuv
