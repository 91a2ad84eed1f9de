// A scratch file: a sequence of text records kept in memory, written,
// rewound and read back like the program's temporary sequential files.
#pragma once

#include <string>
#include <vector>

namespace zuv {

class ScratchFile {
public:
    void write(std::string record) { records_.push_back(std::move(record)); }
    void rewind() { pos_ = 0; }
    // Next record; false at end of file.
    bool read(std::string& record) {
        if (pos_ >= records_.size()) return false;
        record = records_[pos_++];
        return true;
    }
    void clear() { records_.clear(); pos_ = 0; }
    bool empty() const { return records_.empty(); }
    const std::vector<std::string>& records() const { return records_; }
    std::vector<std::string>& records() { return records_; }
    std::size_t position() const { return pos_; }

private:
    std::vector<std::string> records_;
    std::size_t pos_ = 0;
};

}  // namespace zuv
