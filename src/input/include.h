// Include files: the global zuv.mod and files requested with "AR", whose
// lines are inserted into the input store while pass 1 reads it.
#pragma once

#include <string>

namespace zuv {

struct Job;

// global nonzero: look for ZUVMODDIR's zuv.mod (name ignored); otherwise name
// is the text after "AR" up to the end of the line. Returns store_char_total.
int getzuvmod(Job& job, int global, const std::string& name);

}  // namespace zuv
