// Note output: the MusiXTeX text of one unbeamed note or one rest of the
// current voice.
//
// Text convention (shared with the beam routines): the text is APPENDED to
// the caller's note text. The note is job.all.event_note[job.p2bar.cur_event]
// of voice job.all.ivx on staff job.all.iv.
#pragma once

#include <string>

namespace zuv {

struct Job;

void notex(Job& job, std::string& text);
// The same for an explicit note of the current voice.
void notex_note(Job& job, int note, std::string& text);

}  // namespace zuv
