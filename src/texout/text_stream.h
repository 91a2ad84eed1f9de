// The TeX text stream (unit 11): the lines pass 2 writes, in order, from
// which the final copy makes the TeX file. The lines lie one after the other
// in one buffer, with where each ends, so that a line written takes no memory
// of its own: a long score writes some thousands of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuv {

class TextStream {
public:
    void write(std::string_view line) {
        text_.append(line);
        ends_.push_back(text_.size());
    }
    void clear() {
        text_.clear();
        ends_.clear();
    }
    bool empty() const { return ends_.empty(); }
    // The number of lines.
    std::size_t size() const { return ends_.size(); }
    // The characters of all lines together.
    std::size_t text_size() const { return text_.size(); }
    // Line k (from 0); valid until the next write, clear or replacement.
    std::string_view line(std::size_t k) const {
        std::size_t begin = k == 0 ? 0 : ends_[k - 1];
        return std::string_view(text_).substr(begin, ends_[k] - begin);
    }
    // Replaces, in the nearest line from the end that holds `find`, its last
    // occurrence by `replacement`; false when no line holds it.
    bool replace_last(std::string_view find, std::string_view replacement);
    // Every line as a string of its own (for checks).
    std::vector<std::string> records() const;

private:
    std::string text_;
    std::vector<std::size_t> ends_;  // where each line ends in text_
};

}  // namespace zuv
