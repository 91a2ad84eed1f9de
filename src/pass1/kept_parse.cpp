#include "pass1/kept_parse.h"

#include "common/job.h"

namespace zuv {

namespace {

void keep(const Job& job, KeptParse& kept) {
    kept.header1 = job.header1;
    kept.c1omget = job.c1omget;
    kept.linecom = job.linecom;
    kept.comeon = job.comeon;
    kept.p1 = job.p1;
    kept.commac = job.commac;
    kept.c1ommac = job.c1ommac;
    kept.scan1 = job.scan1;
    kept.store_pos = job.inbuff.store_pos;
    kept.store_line_next = job.inbuff.store_line_next;
}

// The note data and the spacing list (a1ll, c1omnotes) are the largest of
// the records; once the last block is read, only the system layout reads
// them and nothing writes them, so a trial finds them as they were kept.
void restore(Job& job, const KeptParse& kept) {
    job.header1 = kept.header1;
    job.c1omget = kept.c1omget;
    job.linecom = kept.linecom;
    job.comeon = kept.comeon;
    job.p1 = kept.p1;
    job.commac = kept.commac;
    job.c1ommac = kept.c1ommac;
    job.scan1 = kept.scan1;
    job.inbuff.store_pos = kept.store_pos;
    job.inbuff.store_line_next = kept.store_line_next;
}

}  // namespace

void zuva_keeping(Job& job, int& first_call, int& nsyst, BarsPerSystem& bars_per_system, bool quiet,
                  KeptParse& kept) {
    const long long writes_before = job.output_writes;
    pass1_start(job, first_call, nsyst, quiet);
    while (pass1_read_block(job)) pass1_account_block(job, quiet);
    kept.usable = quiet && job.output_writes == writes_before && job.header1.npages != 0 &&
                  job.c1omget.include_line_total == 0;
    if (kept.usable) keep(job, kept);
    pass1_finish(job, first_call, bars_per_system, quiet);
}

void zuva_from_kept(Job& job, int& nsyst, BarsPerSystem& bars_per_system, const KeptParse& kept) {
    int first_call = 0;
    if (!kept.usable) {
        zuva(job, first_call, nsyst, bars_per_system, true);
        return;
    }
    restore(job, kept);
    nsyst = kept.header1.nsyst;
    job.unit12.clear();
    job.unit13.clear();
    pass1_finish(job, first_call, bars_per_system, true);
}

}  // namespace zuv
