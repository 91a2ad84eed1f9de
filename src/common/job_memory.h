// Where the program keeps its Job. The Job's fixed tables (about 750 KB) are
// all cleared when it is built, and memory new to the program costs a page
// fault for every 4 KB page it touches: some 180 of them, a large part of a
// short run's time. Where the system gives a huge page of 2 MB for the asking,
// the Job lives in one, and building it costs one fault.
#pragma once

#include <cstddef>

namespace zuv {

class Io;
struct Job;

// A Job built in memory of its own; the memory goes with it.
class JobHome {
public:
    // What the end of the home does with a Job in pages of its own: take the
    // Job down and give the pages back (tests run many jobs in one process),
    // or leave both to the end of the process, which comes next (the
    // program's own run): the system takes the pages back whole, so taking
    // down the Job's strings and lists first (some thousand frees after a
    // long score) and unmapping its 2 MB would be work for nothing. A Job
    // on the ordinary heap is always taken down, so that a leak checker
    // sees nothing left over.
    enum class AtEnd { release, leave_to_exit };

    explicit JobHome(Io& io, AtEnd at_end = AtEnd::release);
    ~JobHome();
    JobHome(const JobHome&) = delete;
    JobHome& operator=(const JobHome&) = delete;
    Job& job() { return *job_; }

private:
    Job* job_ = nullptr;
    void* mapped_ = nullptr;  // the pages the Job lies in, when it has pages of its own
    std::size_t mapped_len_ = 0;
    AtEnd at_end_;
};

}  // namespace zuv
