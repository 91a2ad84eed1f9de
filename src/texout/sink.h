// The TeX text sink. Every line of TeX text that pass 2 writes goes through
// here into the TeX text stream (job.tex_stream, unit 11), from which the
// final copy makes the TeX file. Only the writing run of pass 2
// (comlast.is_last_pass) keeps what it writes: in the optimiser's measuring
// runs the text is built as usual and dropped here, so no writer tests the
// run itself.
//
// A writer hands its text over as a whole line (texline), or as pieces
// appended to the output line the bar is building (addstr). addstr breaks
// lines only between pieces, so the pieces a writer makes decide where a long
// line may break: a macro with its arguments stays one piece. TexPieces keeps
// a writer's pieces apart until the caller appends them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuv {

struct Job;

// The output line a producer is building. A piece of text longer than the
// 72 characters of a line makes a longer line of its own; nothing is cut.
struct OutLine {
    std::string text;
    int len() const { return static_cast<int>(text.size()); }
};

// TeX text in pieces that the output line never splits (each a macro with its
// arguments), so that a long text breaks between macros.
struct TexPieces {
    std::vector<std::string> items;
    void operator+=(std::string piece);
    void add_to(Job& job, OutLine& line) const;  // addstr of each piece
    std::string joined() const;
};

// The placeholders that the final copy fills: a line for a hard space and
// the room before a note. Each begins with a line end, which no text of the
// score can hold (the score is read line by line), so that no literal TeX of
// the score is ever taken for one.
inline constexpr std::string_view kHardSpacePlaceholder = "\nxardspace{    pt}%";
inline constexpr std::string_view kAskPlaceholder = "\nask     ";

// Whether this run keeps its TeX text. Only routines whose work is nothing
// but TeX text, or that must not do the rest of it twice (a warning shown
// once), ask: the preamble, the title block, a clef line.
bool writes_tex(const Job& job);

// Writes one line of the TeX text stream, as given.
void texline(Job& job, std::string_view line);

// Appends text; a line that would pass 72 characters is written first
// (followed by "%") and the text starts a new line.
void addstr(Job& job, std::string_view text, OutLine& line);

// Ends the line being built: writes it followed by "%" when it holds text,
// and starts it empty.
void end_line(Job& job, OutLine& line);

// Replaces, in the nearest line from the end of the TeX text stream that
// holds `find`, its last occurrence by `replacement`: a placeholder that a
// later note fills. False when no line holds it; true in a measuring run,
// which has no lines to fill.
bool backfill(Job& job, std::string_view find, std::string_view replacement);

}  // namespace zuv
