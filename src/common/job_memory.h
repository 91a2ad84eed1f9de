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
    explicit JobHome(Io& io);
    ~JobHome();
    JobHome(const JobHome&) = delete;
    JobHome& operator=(const JobHome&) = delete;
    Job& job() { return *job_; }

private:
    Job* job_ = nullptr;
    void* mapped_ = nullptr;  // the pages the Job lies in, when it has pages of its own
    std::size_t mapped_len_ = 0;
};

}  // namespace zuv
