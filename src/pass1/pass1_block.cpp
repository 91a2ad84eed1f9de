#include "common/job.h"
#include "common/stop.h"
#include "driver/diagnostics.h"
#include "pass1/zuva.h"

namespace zuv {

// The body parser is not part of this version: the run ends after the header.
bool pass1_read_block(Job& job) {
    printl(job, "Header read; reading the body of the score is not supported yet, stopping here.");
    throw Stop{0};
}

}  // namespace zuv
