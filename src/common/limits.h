// The program's fixed capacities. Every table is sized from these and every
// write into a table checks its bound.
#pragma once

namespace zuv {

constexpr int kLineLen = 128;            // characters of an input line
constexpr int kMaxStoredLines = 3999;    // lines the input store holds
constexpr int kStoreLineSlots = 4000;    // line-length slots of the store
constexpr int kMaxMainChars = 65536;     // characters of the main input file
constexpr int kMaxStoreChars = 131072;   // characters of the store, include files too
constexpr int kMaxJobName = 44;          // characters of the job name
constexpr int kTitleLen = 120;           // characters of a title text (Ti, Tt, Tc)
constexpr int kInstNameLen = 79;         // characters of an instrument name
constexpr int kMaxStaves = 24;
constexpr int kMaxInstruments = 24;
constexpr int kMaxVoices = 24;
constexpr int kMaxNotes = 200;           // notes and rests per voice per block
constexpr int kMaxBlockBars = 15;        // bars per input block
constexpr int kMaxBars = 3999;
// Bars of the piece as numbered, multibar rests counted with all their bars.
constexpr int kMaxShownBars = 9999;
constexpr int kMaxSystems = 125;
constexpr int kMaxPages = 125;
constexpr int kMaxSlurs = 24;            // open slurs and ties at once
constexpr int kMaxMacros = 20;
constexpr int kMaxMidiTracks = 24;       // voice tracks, plus one conductor track
constexpr int kMidiTrackBytes = 1024;    // first size of a MIDI track buffer (it grows as needed)
constexpr int kMaxEvents = 200;          // events of a bar's time list
constexpr int kMaxSpaceEntries = 4000;   // spacing list entries of the score
constexpr int kMaxLineBreaks = 40;
constexpr int kMaxPageBreaks = 18;
constexpr int kMaxMovements = 30;
// Pitch levels a note may have: c0 to f12 (29 is middle c), far beyond any
// music. MusiXTeX prints some 70 levels below c0 and, in every clef, 30
// above f12 (it leaves out a head more than 95 levels above its staff's
// middle line); a chord note's record holds no level below 0.
constexpr int kLowestLevel = 1;
constexpr int kHighestLevel = 88;
constexpr int kMaxChordNotes = 193;      // chord-note records per block
constexpr int kMaxSegments = 80;         // spacing segments of a bar
constexpr int kMaxBeamsPerVoice = 9;
constexpr int kMaxForcedBeams = 40;      // pending forced beams per voice

}  // namespace zuv
