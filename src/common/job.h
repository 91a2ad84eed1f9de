// All state of one run of zuv. A test makes a fresh Job; the layout optimiser
// reruns the passes on the same one. Every shared record is a member, under
// the name the rest of the program knows it by.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "bar/bar_records.h"
#include "common/limits.h"
#include "common/scratch.h"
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

namespace zuv {

class Io;

struct Job {
    explicit Job(Io& io_) : io(io_) {}
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    Io& io;

    // Driver.
    std::string version = "0000 ";
    std::string date = "31 May 08";
    std::string job_name;  // without extension, job_len characters
    int job_len = 0;
    std::string input_file;  // the input file name as found
    bool optimise = false;
    int numit = 1;
    int first_call = 1;      // pass 1 decides bars per system on its first run
    int nsyst = 0;
    std::array<int, kMaxSystems + 1> bars_per_system{};
    std::array<float, kMaxSystems + 1> system_measures{};
    int ncalls = 0;
    // Outputs written under temporary names (temporary, final name), put in place at the end.
    std::vector<std::pair<std::string, std::string>> staged_outputs;

    // Console and log.
    std::string log_path;
    bool log_open = false;
    bool progress_open = false;  // an outbar line is waiting for its end
    long long output_writes = 0;  // console and log writes so far

    // Input text.
    Inbuff inbuff;
    Scanner scan1;                       // pass 1
    Scanner scan2 = Scanner{std::string(kLineLen, ' '), 0, false, false};  // pass 2
    Commac commac;
    C1ommac c1ommac;

    // Pass 1.
    HeaderData header1;
    C1omget c1omget;
    A1ll a1ll;
    C1omnotes c1omnotes;
    Linecom linecom;
    Comeon comeon;
    Pass1Layout p1;

    // Pass 2.
    HeaderData header2;
    All all;
    Comlast comlast;
    Comoct comoct;
    Combc combc;
    Pass2Bar p2bar;
    Comnsp comnsp;
    Comeskz2 comeskz2;
    Combeam combeam;
    FinalSpaces final_spaces;
    Pass2Driver p2drv;
    BarAssembly barasm;
    ChordState chord;

    // Pass-2 reader and preamble (p2read).
    Pass2Tex p2tex;
    Comtitl comtitl;
    Pass2Options p2opt;
    Comslur comslur;
    Comsln comsln;
    Comgrace comgrace;
    Comdyn comdyn;
    Comtrill comtrill;
    Comcb comcb;
    Comfig comfig;
    Comarp comarp;
    Comudsp comudsp;

    // MIDI.
    Commidi commidi;

    // MusicXML export (--musicxml).
    MusicXmlExport musicxml;

    // Scratch files, by the unit numbers the passes know them by.
    ScratchFile tex_stream;  // unit 11: the pass-2 TeX text stream (written through texout/sink.h)
    ScratchFile unit12;  // pass-1 layout file (the hand-over)
    ScratchFile unit13;  // pass-1 flag file
    ScratchFile unit14;  // figured-bass definitions
    ScratchFile unit16;  // type-2 literal TeX lines
    ScratchFile unit17;  // type-0 preamble lines
};

}  // namespace zuv
