// The musician's own texts (instrument names, titles, headings, dynamic
// texts, volta labels) as TeX material.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

// The TeX form of a one-line text of the musician. TeX written on purpose
// stays as written: backslash sequences, balanced {...} and $...$. Characters
// that cannot be meant as TeX in such a text print as themselves: # & % |
// (and ^ _ outside math), a $, { or } without its partner, a backslash at the
// end. Control characters (below 32 but the tab, and 127) are dropped: they
// print nothing and TeX refuses most of them.
std::string user_tex_text(std::string_view text);

}  // namespace zuv
