// All state of one run of zuv. A test makes a fresh Job; the layout optimiser
// reruns the passes on the same one. Every shared record is a member, under
// the name the rest of the program knows it by, with a line saying what it
// holds, who writes it and who reads it. The members are grouped by how long
// they live (the run, a run of pass 1 or 2, a block, a bar); each group's
// heading names the routine that resets it. The records themselves are
// declared in data-only headers, so that a change to a routine's header
// rebuilds only the files that call it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bar/bar_records.h"
#include "common/limits.h"
#include "common/one_based.h"
#include "common/scratch.h"
#include "driver/optimiser_records.h"
#include "elements/element_records.h"
#include "input/store_records.h"
#include "language/header_records.h"
#include "language/macro_records.h"
#include "language/notestore.h"
#include "language/pass1_state.h"
#include "language/pass2_records.h"
#include "midi/midi_records.h"
#include "musicxml/export_records.h"
#include "pass1/layout.h"
#include "pass2/driver_records.h"
#include "pass2/pass2_state.h"
#include "texout/text_stream.h"

namespace zuv {

class Io;

struct Job {
    explicit Job(Io& io_) : io(io_) {}
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // ---- The run, from the command line to the last output file. No reset:
    // ---- every run of zuv builds a fresh Job.

    /// Console, log and every file: every routine reads and writes through it.
    Io& io;
    /// Version text of the banner (driver); copied to commidi, read by the MusicXML export.
    std::string version = "0000 ";
    /// Date text of the banner (driver).
    std::string date = "31 May 08";
    /// Job name without extension (driver, from the command line); names the outputs of both passes.
    std::string job_name;
    /// Characters of job_name (driver); read with it by the hand-over, pass 2 and the writers.
    int job_len = 0;
    /// The input file name as found (driver); named by the error display (diagnostics).
    std::string input_file;
    /// Option -o: the driver runs the layout optimiser.
    bool optimise = false;
    /// Iterations of the layout optimiser so far (optimiser).
    int numit = 1;
    /// Systems of the piece: written by pass 1 (zuva), read by the optimiser.
    int nsyst = 0;
    /// Bars of each system: pass 1 decides them on its first run, the optimiser sets its trials here.
    OneBased<int, kMaxSystems> bars_per_system{};
    /// Spacing measure of each system: written by pass 2 (zuvb), read by the optimiser.
    OneBased<float, kMaxSystems> system_measures{};
    /// Runs of pass 2 so far: counted by zuvb, reported by the optimiser.
    int ncalls = 0;
    /// How -o takes trials from its memo of earlier ones (set by the driver; debug builds verify them).
#ifdef NDEBUG
    TrialMemoUse trial_memo = TrialMemoUse::use;
#else
    TrialMemoUse trial_memo = TrialMemoUse::verify;
#endif
    /// Set by the optimiser for a measuring run; zuvb calls it at each system start: true ends the run.
    std::function<bool(Job&)> system_start_hook;
    /// Outputs written under temporary names (temporary, final name), put in place at the end (outputs).
    std::vector<std::pair<std::string, std::string>> staged_outputs;
    /// Path of the log file <job>.zul (driver); read when the log is written (diagnostics).
    std::string log_path;
    /// Log lines are written: set by the driver once the log is open, cleared when it closes (diagnostics).
    bool log_open = false;
    /// An outbar line is waiting for its end (diagnostics).
    bool progress_open = false;
    /// Console and log writes so far (diagnostics); the kept parse checks that a reading wrote none.
    long long output_writes = 0;
    /// Every stored line of the input and its include files: loaded by the driver, read by both passes.
    Inbuff inbuff;
    /// MIDI settings (midi_defaults, MIDI commands) and events (pass 2, cleared by midi_reset_events).
    Commidi commidi;
    /// The MusicXML score: built by musicxml/collect in the writing run of pass 2, written by musicxml/output.
    MusicXmlExport musicxml;

    // ---- One run of pass 1: reset by clear_pass1_state (pass1/zuva.cpp) before
    // ---- every run but the job's first; a1ll's notes of each voice by
    // ---- clear_voice1 at each block.

    /// No pass 1 has run yet, so its records are as built: read and cleared by clear_pass1_state.
    bool pass1_records_fresh = true;
    /// Header values as pass 1 reads them (g1etset); read by the pass-1 driver and its symbol checks.
    HeaderData header1;
    /// Pass-1 scanner over the input store: advanced by g1etchar, read by every pass-1 parser.
    Scanner scan1;
    /// The macro being recorded or played: setmac and m1rec1/mrec1 write it, read10 plays it (both passes).
    Commac commac;
    /// Where each recorded macro lies in the input store: written in pass 1, read at playback.
    C1ommac c1ommac;
    /// Pass-1 reading state and flags (pass-1 parsers); pass 2 reads musicsize and the "Av", "AT", "Ap" switches.
    C1omget c1omget;
    /// Notes of the block (g1etnote) and the time list of the bar being spaced (pass1/spacing).
    A1ll a1ll;
    /// The spacing list of the whole score: written by pass1/spacing, read by the pass-1 layout.
    C1omnotes c1omnotes;
    /// Shortest note and extra elemskips of each bar: written by pass1/spacing, read by the layout.
    Linecom linecom;
    /// Spacing function of the current system: set per system by the pass-1 layout and zuvb; read by feon/feon2.
    Comeon comeon;
    /// Bar widths, forced breaks, movements and key changes: written by the pass-1 driver and symbols.
    Pass1Layout p1;
    /// Unit 12, the hand-over: written by the pass-1 layout, read back by pass2/handover.
    ScratchFile unit12;
    /// Unit 13, the flag file: whether the piece has figures (pass-1 layout to zuvb).
    ScratchFile unit13;

    // ---- One run of pass 2: reset by reset_pass2_run (pass2/zuvb.cpp), which
    // ---- leaves the job's first run the records as built; zuvb also clears
    // ---- p2drv, tex_stream and unit14 and sets comlast.

    /// No pass 2 has run yet, so its records are as built: read by the resets of zuvb, cleared by zuvb.
    bool pass2_records_fresh = true;
    /// Header values as pass 2 reads them (getset); read by the preamble, bar, slur, dynamics and MIDI writers.
    HeaderData header2;
    /// Pass-2 scanner over the input store: advanced by getchar, read by the pass-2 reader (getnote).
    Scanner scan2 = Scanner{std::string(kLineLen, ' '), 0, false, false};
    /// This run of pass 2 writes its text (set by zuvb); in a measuring run texout/sink drops the TeX text.
    Comlast comlast;
    /// Octave of the last note letter written: the note-text helpers keep it, each note's writer sets it.
    Comoct comoct;
    /// A note on a bass staff's middle line counts as below it: toggled by "B", read by the stem rules.
    Combc combc;
    /// Values of the current system and bar: set by zuvb, the preamble and the reader; read by bar/ and elements/.
    Pass2Bar p2bar;
    /// The preamble's inputs (set by zuvb from the header and hand-over) and what it leaves (pass2/preamble).
    Pass2Tex p2tex;
    /// The title block of the "T" symbols: filled by the reader, written by pass2/titles.
    Comtitl comtitl;
    /// Page, movement, text-line and "A" option requests: filled by the reader, acted on by zuvb and the writers.
    Pass2Options p2opt;
    /// The slur table and slur numbers in use: filled by the reader, drawn and freed by elements/slurs.
    Comslur comslur;
    /// The highest open upward slur of the top staff: kept by elements/slurs, read by zuvb at a system break.
    Comsln comsln;
    /// Beam state of each voice and the beam being set up: bar/beams (start_bar_beams resets a voice per bar).
    Combeam combeam;
    /// Bar assembly state from bar to bar (stems, bar-end graces, start space, ask list): bar/ writes, zuvb reads.
    BarAssembly barasm;
    /// The pass-2 driver's state: hand-over, system record, counters, added room. Owned by zuvb, read by bar/.
    Pass2Driver p2drv;
    /// Widths of the "\xardspace" and "\ask" placeholders: written by zuvb at system ends, read by askfig.
    FinalSpaces final_spaces;
    /// Unit 11, the TeX text stream: written through texout/sink, turned into <job>.tex by askfig.
    TextStream tex_stream;
    /// Unit 14, the figured-bass definitions ("\fixdrop"): written by zuvb, read by askfig.
    ScratchFile unit14;
    /// Unit 16, type-2 literal TeX lines: written by the reader, put in at "\readmod" by askfig.
    ScratchFile unit16;
    /// Unit 17, the lines of the header's "---" block: cleared and written by getset, read by askfig.
    ScratchFile unit17;

    // ---- One block of pass 2: reset by reset_pass2_block (pass2/zuvb.cpp) and,
    // ---- voice by voice, by clear_voice (language/getnote.cpp); whole, with
    // ---- p2bar and the bar's records, by reset_pass2_leftovers at the start
    // ---- of every run of pass 2 but the job's first.

    /// The block's notes and chord records (the reader) and the bar's time list and beams (make1bar).
    All all;
    /// The chord being drawn: prepared by precrd, read by docrd, the ornament, slur and room writers.
    ChordState chord;
    /// Grace groups and type-1 literal TeX: filled by the reader, written by elements/grace and make2bar.
    Comgrace comgrace;
    /// Dynamics and hairpins: filled by the reader, written by elements/dynamics (it keeps open hairpins).
    Comdyn comdyn;
    /// Trill extensions and ornament shifts: filled by the reader, read by elements/ornaments.
    Comtrill comtrill;
    /// Breath and caesura marks: filled by the reader, written by elements/ornaments.
    Comcb comcb;
    /// Figures: filled by the reader, written by elements/figures.
    Comfig comfig;
    /// Arpeggio shifts (the reader) and the bar's open arpeggios (elements/ornaments, start_bar_arpeggios).
    Comarp comarp;
    /// User shifts of each voice and the bar-space list: filled by the reader, read by ornaments and zuvb.
    Comudsp comudsp;

    // ---- One bar of pass 2: make1bar fills these before make2bar writes the bar.

    /// The gap of each spacing segment: written by make1bar, read by make2bar, bar/room and bar/beams.
    Comnsp comnsp;
    /// Note positions for the beams: copied by make1bar, moved right by adjusteskz, read by bar/beams.
    Comeskz2 comeskz2;
};

}  // namespace zuv
