// The fuzz entry point: one whole run of zuv on in-memory files.
//
// Input layout: the first byte chooses the run, the rest is the score.
//   bit 0 set: "zuv -o j" (the layout optimiser) for scores up to 2 KiB
//              (its trials make longer ones too slow to fuzz), else "zuv j";
//   bit 1 set: the text after the first line "%zuv.mod" goes into the global
//              include file (found through ZUVMODDIR), the text before it
//              into j.zuv;
//   bits 2-3:  a file that cannot be written: 1 a folder named j.mid, 2 a
//              full disk under the TeX file's temporary name, 3 a folder
//              named zuvaerr.dat;
//   bit 4 set: "--musicxml" as well.
// Earlier outputs ./j.tex, j.mid and j.musicxml are there before every run. A finding is
// a sanitizer report, an exit status other than 0 and 1, a run that ends
// with 0 without its TeX file or with a MIDI file whose chunks do not add up
// to its size, and a run that ends with 1 but changed an earlier output or
// left a temporary file behind. With ZUV_FUZZ_STRICT set, a run that pass 1
// accepted and that stops later, other than for the optimiser's page count,
// its include file or a file that cannot be written, is a finding too: pass 1
// should have refused what pass 2 could not read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/io.h"
#include "driver/driver.h"

namespace {

constexpr const char* kModSeparator = "\n%zuv.mod\n";
constexpr std::size_t kLongestOptimised = 2048;

[[noreturn]] void finding() { __builtin_trap(); }

std::uint32_t be32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(s[at + k]);
    return v;
}

// A standard MIDI file: a 6-byte header chunk and the number of track chunks
// it announces, each as long as its length field says, and nothing after them.
bool midi_well_formed(const std::string& mid) {
    if (mid.size() < 14 || mid.compare(0, 4, "MThd") != 0 || be32(mid, 4) != 6) return false;
    std::size_t tracks = static_cast<unsigned char>(mid[10]) << 8 | static_cast<unsigned char>(mid[11]);
    std::size_t at = 14;
    for (std::size_t t = 0; t < tracks; ++t) {
        if (at + 8 > mid.size() || mid.compare(at, 4, "MTrk") != 0) return false;
        std::size_t len = be32(mid, at + 4);
        if (len < 4 || at + 8 + len > mid.size()) return false;
        // Every track ends with the end-of-track meta event.
        if (mid.compare(at + 8 + len - 3, 3, "\xFF\x2F\x00", 3) != 0) return false;
        at += 8 + len;
    }
    return at == mid.size();
}

// Runs per mode of this process. With ZUV_FUZZ_COUNTS set, the counts go to
// the file named by it and the process id (a line "plain N optimise M"),
// every 4096 runs and at exit, for scripts/fuzz to add up.
struct ModeCounts {
    unsigned long long plain = 0, optimise = 0;
    void save() const {
        const char* base = std::getenv("ZUV_FUZZ_COUNTS");
        if (!base) return;
        std::string path = std::string(base) + "." + std::to_string(getpid());
        if (std::FILE* f = std::fopen(path.c_str(), "w")) {
            std::fprintf(f, "plain %llu optimise %llu\n", plain, optimise);
            std::fclose(f);
        }
    }
    void count(bool optimised) {
        (optimised ? optimise : plain) += 1;
        if ((plain + optimise) % 4096 == 0) save();
    }
    ~ModeCounts() { save(); }
};
ModeCounts counts;

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned mode = data[0];
    std::string score(reinterpret_cast<const char*>(data + 1), size - 1);

    zuv::MemoryIo io;
    if (mode & 2) {
        std::size_t cut = score.find(kModSeparator);
        if (cut != std::string::npos) {
            io.files["mod/zuv.mod"] = score.substr(cut + std::char_traits<char>::length(kModSeparator));
            score.resize(cut + 1);
            io.env["ZUVMODDIR"] = "mod/";
        }
    }
    io.files["j.zuv"] = score;
    const std::string old_tex = "old tex", old_mid = "old mid", old_xml = "old xml";
    io.files["./j.tex"] = old_tex;
    io.files["j.musicxml"] = old_xml;
    switch ((mode >> 2) & 3) {
        case 1: io.folders.insert("j.mid"); break;
        case 2: io.full.insert("./j.tex.zuvtmp"); break;
        case 3: io.folders.insert("zuvaerr.dat"); break;
        default: io.files["j.mid"] = old_mid; break;
    }
    std::vector<std::string> args = {"j"};
    const bool optimised = (mode & 1) && score.size() <= kLongestOptimised;
    if (optimised) args.insert(args.begin(), "-o");
    if (mode & 16) args.insert(args.begin(), "--musicxml");

    const int status = zuv::run_zuv(io, args);
    counts.count(optimised);
    if (status != 0 && status != 1) finding();
    for (const auto& [name, bytes] : io.files)
        if (ends_with(name, ".zuvtmp")) finding();
    if (status == 0) {
        bool tex = false;
        for (const auto& [name, bytes] : io.files) {
            if (ends_with(name, "j.tex") && bytes != old_tex) tex = true;
            if (name == "j.mid" && bytes != old_mid && !midi_well_formed(bytes)) finding();
        }
        if (!tex) finding();
    } else {
        const std::string& said = io.console_text;
        if (std::getenv("ZUV_FUZZ_STRICT") && said.find(" Done with first pass") != std::string::npos &&
            said.find(" Sorry, ") == std::string::npos && said.find(" Cannot write") == std::string::npos)
            finding();
        if (io.files["./j.tex"] != old_tex || io.files["j.musicxml"] != old_xml) finding();
        if (io.files.count("j.mid") != 0 && io.files["j.mid"] != old_mid) finding();
    }
    return 0;
}
