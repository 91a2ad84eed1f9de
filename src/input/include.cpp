#include "input/include.h"

#include "common/job.h"

namespace zuv {

int getzuvmod(Job& job, int, const std::string&) { return job.c1omget.store_char_total; }

}  // namespace zuv
