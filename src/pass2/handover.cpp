/*
 * Reads pass 1's layout back from unit 12 in the order it was written. The start is read first,
 * after a rewind, and each later call consumes the records that follow, so callers must keep to
 * the file's order. Numbers come either from fixed columns or from blank-separated lists that may
 * run over several records. A missing record, or a column or list item without a number, stops the
 * run; only the search for the next system's bar accepts the end of the unit.
 */
#include "pass2/handover.h"

#include <cstdlib>
#include <string>

#include "common/job.h"
#include "driver/diagnostics.h"

namespace zuv {

namespace {

[[noreturn]] void broken(Job& job) {
    console_line_and_stop(job, "The layout hand-over of pass 1 is damaged; please report this input");
}

std::string next_record(Job& job) {
    std::string r;
    if (!job.unit12.read(r)) broken(job);
    return r;
}

// The field of width w at position pos of a formatted record.
double field(Job& job, const std::string& rec, std::size_t pos, std::size_t w) {
    // A record that ends before the field starts counts as damaged, and substr would throw for a
    // position past the end. One that ends inside the field is read as far as it goes.
    if (pos >= rec.size()) broken(job);
    // The field is cut out first because neighbouring columns may touch, and strtod would run on
    // into the next one.
    std::string f = rec.substr(pos, w);
    char* end = nullptr;
    double v = std::strtod(f.c_str(), &end);
    if (end == f.c_str()) broken(job);
    return v;
}

// List-directed values spread over records, separated by blanks.
class ListReader {
public:
    explicit ListReader(Job& job) : job_(job) {}
    double next() {
        std::size_t start = record_.find_first_not_of(kBlanks, pos_);
        // The record is empty at first, so the first call reads one; used-up and blank records are
        // passed over alike.
        while (start == std::string::npos) {
            record_ = next_record(job_);
            start = record_.find_first_not_of(kBlanks);
        }
        std::size_t end_of_token = record_.find_first_of(kBlanks, start);
        if (end_of_token == std::string::npos) end_of_token = record_.size();
        pos_ = end_of_token;
        const std::string tok = record_.substr(start, end_of_token - start);
        char* end = nullptr;
        double v = std::strtod(tok.c_str(), &end);
        if (end == tok.c_str()) broken(job_);
        return v;
    }

private:
    static constexpr const char* kBlanks = " \t\n\v\f\r";
    Job& job_;
    std::string record_;
    std::size_t pos_ = 0;
};

}  // namespace

void read_handover_start(Job& job, HandoverStart& h) {
    job.unit12.rewind();
    h.job_name = next_record(job);
    h.job_len = std::atoi(next_record(job).c_str());
    std::string a = next_record(job);
    std::string b = next_record(job);
    h.after_rule_skip_pt = static_cast<float>(field(job, a, 0, 10));
    h.space_unit_pt = static_cast<float>(field(job, a, 10, 10));
    h.title_inst_space = static_cast<float>(field(job, a, 20, 10));
    h.title_space = static_cast<float>(field(job, a, 30, 10));
    h.title_composer_space = static_cast<float>(field(job, a, 40, 10));
    h.fill_unit = static_cast<float>(field(job, a, 50, 10));
    h.fill_scale = static_cast<float>(field(job, b, 0, 10));
    h.title_offset = static_cast<int>(field(job, b, 10, 5));
    h.default_title_level = static_cast<int>(field(job, b, 15, 5));
    h.start_key = static_cast<int>(field(job, b, 20, 5));

    ListReader list(job);
    h.npages = static_cast<int>(list.next());
    h.page_width_pt = static_cast<float>(list.next());
    h.page_height_pt = static_cast<float>(list.next());
    h.nsyst = static_cast<int>(list.next());
    // Checked before the loop, as the count bounds the slots filled in the page tables.
    if (h.npages < 0 || h.npages > kMaxPages) broken(job);
    for (int p = 1; p <= h.npages; ++p) {
        h.page_systems[p] = static_cast<int>(list.next());
        h.page_fill[p] = static_cast<float>(list.next());
        h.page_interstaff[p] = static_cast<float>(list.next());
    }
    // The last list value: anything after it in its record is dropped with the reader, and the
    // next read takes a new record.
    h.first_system_bar = static_cast<int>(list.next());
}

void read_system_record(Job& job, SystemRecord& s) {
    std::string a = next_record(job);
    std::string b = next_record(job);
    s.points_per_unit = static_cast<float>(field(job, a, 0, 12));
    s.bars = static_cast<int>(field(job, b, 0, 5));
    s.units = static_cast<float>(field(job, b, 5, 12));
    s.fixed = static_cast<float>(field(job, b, 17, 12));
    s.indent = static_cast<float>(field(job, b, 29, 12));
    s.space_exponent = static_cast<float>(field(job, b, 41, 12));
    s.space_scale = static_cast<float>(field(job, b, 53, 12));
}

int read_next_system_bar(Job& job) {
    std::string r;
    // The end of the unit is expected after the last system; 1 << 30 is 1073741824.
    if (!job.unit12.read(r)) return 1 << 30;
    return std::atoi(r.c_str());
}

}  // namespace zuv
