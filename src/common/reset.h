// Puts a record back to its freshly built state where it lies. Assigning a
// fresh temporary instead would build the temporary (on the stack) and then
// copy it: twice the work, and for the large tables new stack pages.
#pragma once

#include <memory>

namespace zuv {

template <class Record>
void reset_record(Record& record) {
    std::destroy_at(&record);
    std::construct_at(&record);
}

}  // namespace zuv
