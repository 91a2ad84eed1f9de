#include "language/symbols1.h"

#include "common/job.h"
#include "language/pass1_util.h"

namespace zuv {

namespace {
// Until the checks are written: skip the symbol up to its blank.
void skip_symbol(Job& job) {
    while (job.scan1.column < kLineLen && peek1(job, job.scan1.column + 1) != ' ') next1(job);
    if (job.scan1.column < kLineLen) next1(job);
}
}  // namespace

void g1et_barline(Job& job) { skip_symbol(job); }
void g1et_meter(Job& job) { skip_symbol(job); }
void g1et_key(Job& job) { skip_symbol(job); }
void g1et_clef(Job& job) { skip_symbol(job); }
void g1et_repeat(Job& job) { skip_symbol(job); }
void g1et_volta(Job& job) { skip_symbol(job); }
void g1et_linebreak(Job& job) { skip_symbol(job); }
void g1et_pagenum(Job& job) { skip_symbol(job); }
void g1et_title(Job& job) { skip_symbol(job); }
void g1et_sizetext(Job& job) { skip_symbol(job); }
void g1et_systems(Job& job) { skip_symbol(job); }
void g1et_minspace(Job& job) { skip_symbol(job); }
void g1et_options(Job& job) { skip_symbol(job); }
void g1et_midi(Job& job) { skip_symbol(job); }
void g1et_ornament(Job& job) { skip_symbol(job); }
void g1et_slur(Job& job) { skip_symbol(job); }
void g1et_beam_start(Job& job) { skip_symbol(job); }
void g1et_beam_end(Job& job) { skip_symbol(job); }
void g1et_figure(Job& job) { skip_symbol(job); }
void g1et_grace(Job& job) { skip_symbol(job); }
void checkdyn(Job& job) { skip_symbol(job); }
void g1etx(Job& job) { skip_symbol(job); }
void g1et_arpeggio(Job& job) { skip_symbol(job); }
void chklit(Job& job) { skip_symbol(job); }

}  // namespace zuv
