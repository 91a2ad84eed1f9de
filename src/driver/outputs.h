// The output files of a run (the TeX file, the MIDI file) are written under
// temporary names and put in place together when the run has succeeded, so
// that a run that stops leaves every earlier output as it was.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

struct Job;

// Writes the bytes under a temporary name beside the target. Stops with a
// message when the target cannot be replaced (a folder of that name, a
// read-only file) or the bytes cannot be written.
void stage_output(Job& job, const std::string& target, std::string_view bytes);
// Puts every staged output in place; stops with a message when one cannot be.
void commit_outputs(Job& job);
// Removes the temporary files of the outputs not put in place.
void discard_outputs(Job& job);

}  // namespace zuv
