// The MIDI file: a standard MIDI file of format 1, 240 ticks per quarter note,
// made of a conductor track and one track per sounding voice.
#pragma once

#include <cstdint>
#include <string>

namespace zuv {

struct Job;

// Entry point for the program driver, after pass 2 when the input holds MIDI
// commands (the driver's last step of a run without -o): writes an empty line
// and "Writing <job>.mid" to console and log, then the file <job>.mid in the
// current directory. Does nothing when the input holds no MIDI commands.
void midi_write_file(Job& job);

// The bytes of the whole file, with the "MIDI instrument" lines and the
// "Bytes used:" report on console and log.
std::string writemidi(Job& job, const std::string& job_name, int job_len);

// Variable-length encoding of a non-negative value: the bytes packed least
// significant first (the last byte of the file's encoding in bits 0-7), and
// their number in nbytes (1..4). 2^28 or more stops the run.
std::uint32_t isetvarlen(Job& job, int value, int& nbytes);

// Reads the variable-length quantity at position pos of track t's buffer;
// nbytes receives the number of bytes read. A fifth byte stops the run.
int igetvarlen(Job& job, int track, int pos, int& nbytes);

}  // namespace zuv
