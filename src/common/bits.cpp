/*
 * Replaces one bit field inside a packed word, reporting an oversized value to console and log
 * before truncating it.
 */
#include "common/bits.h"

#include "common/job.h"
#include "driver/diagnostics.h"

namespace zuv {

void setbits(Job& job, std::uint32_t& word, int width, int shift, long long value) {
    std::uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    if (value > static_cast<long long>(mask)) {
        console_empty(job);
        console_line(job, "WARNING in setbits: ivalue > ibase");
        log_line(job, "");
        log_line(job, "WARNING in setbits: ivalue > ibase");
    }
    // A negative value passes the check above without a warning: -1 in a 5-bit field is stored as
    // 31.
    std::uint32_t field = static_cast<std::uint32_t>(value) & mask;
    word = (word & ~(mask << shift)) | (field << shift);
}

}  // namespace zuv
