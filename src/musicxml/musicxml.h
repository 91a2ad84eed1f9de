// MusicXML export (option --musicxml): while the writing run of pass 2 goes
// through the bars, the export reads the same block note store, side records
// and bar layout that the TeX writer reads and builds a MusicXML 4.0
// score-partwise in memory; at the end of the run it is written to
// <job>.musicxml through the Io object, by way of a temporary file that
// replaces the old one only once it is complete.
//
// Where the pass-2 driver calls in (each call does nothing unless the option
// was given and this is the writing run):
//   after a block has been read, before its titles ... musicxml_block
//   at each bar, before the bar-start text ............ musicxml_bar_start
//   at each bar, between make1bar and make2bar ......... musicxml_bar
// and the program driver calls musicxml_write once both passes are done.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/limits.h"
#include "musicxml/export_records.h"
#include "musicxml/score.h"

namespace zuv {

struct Job;
struct BarLayout;

// The three calls from the pass-2 driver (see above).
void musicxml_block(Job& job);
void musicxml_bar_start(Job& job);
void musicxml_bar(Job& job, const BarLayout& lay);

// Writes <job>.musicxml after both passes: one console line per kind of
// notation left out, "Writing <job>.musicxml", then the file. A file that
// cannot be written stops the run with a message.
void musicxml_write(Job& job);

// The MusicXML text of a score (for tests of the writer).
std::string musicxml_text(const mx::Score& score, const std::string& software);

}  // namespace zuv
