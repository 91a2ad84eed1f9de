// The values read from the header of an input file.
#pragma once

#include <string>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

// The values read from the header. Pass 1 and pass 2 each keep their own copy.
struct HeaderData {
    int staff_count = 0;  // nv, 1..24
    int noinst = 0;       // instruments
    OneBased<int, kMaxInstruments> inst_staff_count{};  // staves of instrument i
    int meter_num = 0, meter_den = 0;              // logical (timing) meter
    int print_meter_num = 0, print_meter_den = 0;  // printed meter
    float mtrnum0 = 0;     // pickup length in beats of the logical meter
    int key = 0;           // sharps (+) or flats (-)
    int npages = 0;
    int nsyst = 0;
    int musicsize = 0;
    float first_indent = 0;  // fractional indent of the first system
    int nsyst_line = 0, nsyst_column = 0;    // pass 1: where the systems number stands
    int indent_line = 0, indent_column = 0;  // pass 1: where the fractional indent stands
    bool clef1_treble = false;  // the clef of staff 1 is the letter "t"

    // Pass 2 only.
    bool has_preamble_block = false;
    OneBased<std::string, kMaxInstruments> inst_name;  // 79 characters each
    OneBased<int, kMaxInstruments> inst_number{};      // place in the header's list
    // Per staff, staff 1 first; one slot more than the staff limit, as ever.
    OneBased<char, kMaxStaves + 1> clef_chars{};
    // Per staff: "|" within an instrument, "&" after its last staff. Pass 2
    // hands all the slots, slot 0 too, to the title writer as a string that
    // it reads from index 1.
    OneBased<char, kMaxStaves + 1> staff_sep{};
    std::string path_line;  // first 40 characters of the path line
    int path_len = 0;
};

}  // namespace zuv
