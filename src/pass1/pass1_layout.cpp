#include "common/job.h"
#include "pass1/zuva.h"

namespace zuv {

void pass1_account_block(Job&, bool) {}

void pass1_finish(Job&, int& first_call, BarsPerSystem&, bool) { first_call = 0; }

}  // namespace zuv
