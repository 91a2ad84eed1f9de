/*
 * Edits a line already written and copies all lines out; an edit must shift the end of its own
 * line and of each later one, or line() would cut at wrong places.
 */
#include "texout/text_stream.h"

namespace zuv {

bool TextStream::replace_last(std::string_view find, std::string_view replacement) {
    for (std::size_t k = ends_.size(); k-- > 0;) {
        std::size_t begin = k == 0 ? 0 : ends_[k - 1];
        // Searching line by line keeps a match from spanning two lines.
        std::size_t at = line(k).rfind(find);
        if (at == std::string_view::npos) continue;
        text_.replace(begin + at, find.size(), replacement);
        // The lines from this one on end that much further.
        for (std::size_t j = k; j < ends_.size(); ++j) ends_[j] = ends_[j] - find.size() + replacement.size();
        return true;
    }
    return false;
}

std::vector<std::string> TextStream::records() const {
    std::vector<std::string> lines;
    lines.reserve(ends_.size());
    for (std::size_t k = 0; k < ends_.size(); ++k) lines.emplace_back(line(k));
    return lines;
}

}  // namespace zuv
