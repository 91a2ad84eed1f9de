// Accidental macros of notes: the TeX name of an accidental code and the
// macro with its shifts.
#pragma once

#include <cstdint>
#include <string>

namespace zuv {

struct Job;

// TeX name of an accidental code: 1 fl, 2 sh, 3 na, 5 dfl, 6 dsh; any other
// code writes "bad accidental: " and the code to the console and gives "".
std::string accsym(Job& job, int code);

// Appends the accidental macro of a note at level: hshift is the stored
// horizontal shift minus 107 (-107: none), vshift_field the stored vertical
// shift (0: none, else shift + 32), accid_word holds the code in bits 0-2 and
// the big-glyph request in bit 3.
void doacc(Job& job, int hshift, int vshift_field, std::string& text, std::uint32_t accid_word, int level, int middle,
           bool cautionary);

// The accidental of the current note (job.all.ivx, note j) as bar assembly writes
// it before the note: nothing when it has none or it is not to be printed.
void main_note_accidental(Job& job, int j, int middle, std::string& text);

}  // namespace zuv
