// Generates a legal score close to the input limits: up to 3999 stored lines
// and 65536 characters, several staves with two voices each, one bar of one
// voice per line and 15 bars per block. The bars cycle through rhythms that
// give simultaneous starts, squeezed gaps and whole-bar notes.
#pragma once

#include <algorithm>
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

namespace zuv_bench {

// One staff of a 6/8 tune: eight bars of eighths, dotted quarters and a
// pair of sixteenths, in ZUV and in ABC notation (the same music).
struct ReelBar {
    const char* zuv;
    const char* abc;
};

inline const std::vector<ReelBar>& reel_bars() {
    static const std::vector<ReelBar> b = {
        {"d84 e84 f84 g84 a84 b84", "DEF GAB"},         {"c85 b84 a84 g44 e84", "cBA G2E"},
        {"d44d f44d", "D3 F3"},                         {"g84 a84 b84 c85 d85 e85", "GAB cde"},
        {"d85 c85 b84 a44d", "dcB A3"},                 {"g44 g84 a44 b84", "G2G A2B"},
        {"c15 b14 a84 g84 f84 e84 d84", "c/2B/2A GFE D"}, {"e84 g84 b84 e85 d85 b84", "EGB edB"},
    };
    return b;
}

// The tune's bar number b (from 0) in block k (blocks of 15 bars).
inline const ReelBar& reel_bar(int b, int block) {
    const auto& bars = reel_bars();
    return bars[static_cast<std::size_t>((b * 3 + block) % static_cast<int>(bars.size()))];
}

// A score of the tune with the header's pages and systems, optionally with
// a MIDI command; blocks of 15 bars on lines of at most 120 characters.
inline std::string reel_score(int bars, int systems, int pages, bool midi) {
    std::string text = "% bench: " + std::to_string(bars) + " bars of a 6/8 tune\n1 1 6 8 6 8 0 0 " +
                       std::to_string(pages) + " " + std::to_string(systems) + " 20 0\nFiddle\nt\n./\n";
    int b = 0;
    for (int block = 0; b < bars; ++block) {
        const int n = std::min(15, bars - b);
        std::string line = block == 0 && midi ? "It120ivl " : "";
        for (int i = 0; i < n; ++i, ++b) {
            std::string item = std::string(reel_bar(b, block).zuv) + (i == n - 1 ? " /" : " |");
            if (line.size() + item.size() + 1 > 120) {
                text += line.substr(0, line.size() - 1) + "\n";
                line.clear();
            }
            line += item + " ";
        }
        text += line.substr(0, line.size() - 1) + "\n";
    }
    return text;
}

// The same music in ABC notation, for a peer program.
inline std::string reel_abc(int bars) {
    std::string text = "X:1\nT:bench\nM:6/8\nL:1/8\nK:C\n";
    int b = 0;
    for (int block = 0; b < bars; ++block) {
        const int n = std::min(15, bars - b);
        for (int i = 0; i < n; ++i, ++b) text += std::string(reel_bar(b, block).abc) + (i % 4 == 3 ? "|\n" : "|");
    }
    return text + "]\n";
}

}  // namespace zuv_bench
