#include "common/job_memory.h"

#include <cstdint>
#include <new>

#include "common/job.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The address sanitizer watches the ordinary heap and stack only.
#if defined(__SANITIZE_ADDRESS__)
#define ZUV_JOB_IN_PAGES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUV_JOB_IN_PAGES 0
#endif
#endif
#if !defined(ZUV_JOB_IN_PAGES) && defined(__linux__) && defined(MADV_HUGEPAGE)
#define ZUV_JOB_IN_PAGES 1
#endif
#if !defined(ZUV_JOB_IN_PAGES)
#define ZUV_JOB_IN_PAGES 0
#endif

namespace zuv {

namespace {

#if ZUV_JOB_IN_PAGES
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Whole huge pages for `bytes`, aligned to a huge page (the system can only
// give a huge page where one fits whole); nullptr when there is no memory.
void* huge_pages(std::size_t bytes) {
    const std::size_t len = round_up(bytes, kHugePage);
    void* raw = ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = round_up(start, kHugePage);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + len + kHugePage;
    if (end > aligned + len) ::munmap(reinterpret_cast<void*>(aligned + len), end - (aligned + len));
    void* p = reinterpret_cast<void*>(aligned);
    ::madvise(p, len, MADV_HUGEPAGE);  // only advice: without it the pages are ordinary ones
    return p;
}
#endif

}  // namespace

JobHome::JobHome(Io& io, AtEnd at_end) : at_end_(at_end) {
#if ZUV_JOB_IN_PAGES
    mapped_len_ = round_up(sizeof(Job), kHugePage);
    mapped_ = huge_pages(sizeof(Job));
    if (mapped_ != nullptr) {
        job_ = new (mapped_) Job(io);
        return;
    }
#endif
    job_ = new Job(io);
}

JobHome::~JobHome() {
    if (mapped_ == nullptr) {
        delete job_;
        return;
    }
    if (at_end_ == AtEnd::leave_to_exit) return;
    job_->~Job();
#if ZUV_JOB_IN_PAGES
    ::munmap(mapped_, mapped_len_);
#endif
}

}  // namespace zuv
