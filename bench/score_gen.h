// Generates a legal score close to the input limits: up to 3999 stored lines
// and 65536 characters, several staves with two voices each, one bar of one
// voice per line and 15 bars per block. The bars cycle through rhythms that
// give simultaneous starts, squeezed gaps and whole-bar notes.
#pragma once

#include <string>
#include <vector>

namespace zuv_bench {

struct ScoreShape {
    int staves = 3;
    int bars_per_block = 15;
    int max_lines = 3999;
    int max_chars = 65536;
    int systems = 125;
    int pages = 25;
};

// Bars of 4/4 in one voice; each lasts 64 sixty-fourths.
inline const std::vector<std::string>& bar_patterns() {
    static const std::vector<std::string> p = {
        "c44 d e f",
        "c84 d e f g a b c",
        "c44d d84 e24",
        "c24 d14 e f g a84 b",
        "r0",
        "g43 a8 b c44 d",
    };
    return p;
}

// The score text; bars receives the number of bars written.
inline std::string generate_score(const ScoreShape& shape, int& bars) {
    const int voices = 2 * shape.staves;
    std::string head = std::to_string(shape.staves) + " " + std::to_string(shape.staves) +
                       " 4 4 4 4 0 0 " + std::to_string(shape.pages) + " " +
                       std::to_string(shape.systems) + " 20 0.1\n";
    std::string clefs;
    for (int s = 1; s <= shape.staves; ++s) {
        head += "Instrument" + std::to_string(s) + "\n";
        clefs += s == shape.staves ? 't' : 'b';
    }
    head += clefs + "\n./\n";

    std::string text = "% Generated score at the input limits\n" + head;
    int lines = 3 + shape.staves;
    int chars = static_cast<int>(head.size()) - lines;
    const auto& pat = bar_patterns();
    bars = 0;
    for (int block = 0;; ++block) {
        std::string body;
        int block_lines = 0, block_chars = 0;
        for (int v = 0; v < voices; ++v) {
            for (int b = 0; b < shape.bars_per_block; ++b) {
                std::string line = pat[static_cast<std::size_t>((5 * block + b + v) % pat.size())];
                if (b == shape.bars_per_block - 1) line += v % 2 == 0 ? " //" : " /";
                body += line + "\n";
                ++block_lines;
                block_chars += static_cast<int>(line.size());
            }
        }
        if (lines + block_lines > shape.max_lines || chars + block_chars > shape.max_chars) break;
        text += body;
        lines += block_lines;
        chars += block_chars;
        bars += shape.bars_per_block;
    }
    return text;
}

}  // namespace zuv_bench
