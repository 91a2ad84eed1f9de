#include "driver/driver.h"

#include <algorithm>

#include "common/format.h"
#include "common/io.h"
#include "common/job.h"
#include "common/job_memory.h"
#include "common/stop.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "driver/optimiser.h"
#include "driver/outputs.h"
#include "input/store.h"
#include "midi/writer.h"
#include "musicxml/musicxml.h"
#include "pass1/zuva.h"
#include "pass2/zuvb.h"

namespace zuv {

namespace {

// The job name from the command line, or from standard input after the prompt.
std::string job_name_from_args(Job& job, const std::vector<std::string>& args) {
    if (args.empty()) {
        console_line(job, "You could have entered a jobname on the command line,");
        console_line(job, "      but you may enter one now:");
        std::string line;
        if (!job.io.read_line(line)) line.clear();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    if (args.size() == 2 && args[0] != "-o") {
        console_line_and_stop(job, "Illegal option on command line");
    }
    // "-o" first: the job name follows it, whatever comes after.
    if (args.size() >= 2 && args[0] == "-o") {
        job.optimise = true;
        return args[1];
    }
    return args[0];
}

// Cuts a ".zuv" or ".ZUV" extension: of the first occurrences of the two, the later one.
std::string without_extension(const std::string& name) {
    std::size_t lower = name.find(".zuv");
    std::size_t upper = name.find(".ZUV");
    std::size_t cut = std::string::npos;
    if (lower != std::string::npos) cut = lower;
    if (upper != std::string::npos && (cut == std::string::npos || upper > cut)) cut = upper;
    return cut == std::string::npos ? name : name.substr(0, cut);
}

// The MIDI channels of the voices of the staves, from the top staff down.
void assign_midi_channels(Job& job) {
    Commidi& m = job.commidi;
    int channel = 0;
    for (int s = job.header1.staff_count; s >= 1; --s) {
        if (m.staff_two_voices[s]) m.track_of_voice2[s] = channel++;
        m.track_of_voice1[s] = channel++;
    }
    m.track_count = channel;
    for (int s = job.header1.staff_count; s >= 1; --s) {
        int first = m.track_of_voice1[s];
        m.track_velocity[first] = m.staff_velocity[s];
        m.track_balance[first] = m.staff_balance[s];
        m.track_transpose[first] = m.staff_transpose[s];
        if (m.staff_two_voices[s]) {
            int second = m.track_of_voice2[s];
            m.track_velocity[second] = m.staff_velocity[s];
            m.track_balance[second] = m.staff_balance[s];
            m.track_transpose[second] = m.staff_transpose[s];
        }
    }
}

// "--musicxml" anywhere on the command line asks for the MusicXML file as well;
// the other arguments are read as if it were not there.
std::vector<std::string> take_musicxml_option(Job& job, const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (const std::string& a : args) {
        if (a == "--musicxml")
            job.musicxml.on = true;
        else
            rest.push_back(a);
    }
    return rest;
}

// "zuv --help" and "zuv --version": only as the one argument, so that every
// other command line keeps its meaning (a single argument is a job name).
bool help_or_version(Job& job, const std::vector<std::string>& args) {
    if (args.size() != 1) return false;
    if (args[0] == "--version") {
        job.io.console("zuv " ZUV_VERSION "\n");
        return true;
    }
    if (args[0] != "--help") return false;
    job.io.console(
        "Usage: zuv [-o] [--musicxml] <job>\n"
        "Reads the score <job>.zuv (or <job>.ZUV), checks it and writes the MusiXTeX\n"
        "file <path><job>.tex (<path> is the score's output path line), the log\n"
        "<job>.zul and, when the score holds MIDI commands, <job>.mid.\n"
        "  -o         even out how full the systems are before writing\n"
        "  --musicxml also write <job>.musicxml (MusicXML 4.0) for other music programs\n"
        "  --help     show this text\n"
        "  --version  show the version\n"
        "Without <job> zuv asks for it.  zuvtex <job> runs zuv and TeX and makes a PDF.\n"
        "The guide: " ZUV_DOCDIR "/tutorial.md (first steps), notation.md\n"
        "(every symbol), messages.md (what the messages mean); man zuv.\n");
    return true;
}

int run(Job& job, const std::vector<std::string>& all_args) {
    if (help_or_version(job, all_args)) return 0;
    std::vector<std::string> args = take_musicxml_option(job, all_args);
    // The Job is fresh: its commidi holds the MIDI start-up defaults.
    job.commidi.version = job.version;

    std::string given = job_name_from_args(job, args);
    // Blanks around the name (as typed at the prompt) are not part of it.
    std::string name = trimmed(given);
    name.erase(0, std::min(name.find_first_not_of(' '), name.size()));
    if (name.empty()) {
        console_line_and_stop(job, "No was jobname entered. Try again.");
    }
    if (static_cast<int>(name.size()) > kMaxJobName) {
        console_line_and_stop(job, "Jobname is too long. Try again.");
    }
    name = trimmed(without_extension(name));
    job.job_name = name;
    job.job_len = static_cast<int>(name.size());

    std::string lower = name + ".zuv";
    std::string upper = name + ".ZUV";
    if (job.io.file_exists(lower)) {
        job.input_file = lower;
    } else if (job.io.file_exists(upper)) {
        job.input_file = upper;
    } else {
        console_line_and_stop(job, "Cannot find file " + padded(lower, 47));
    }

    job.log_path = name + ".zul";
    if (job.io.path_kind(job.log_path) == Io::PathKind::read_only_file) {
        console_line_and_stop(job, "Cannot write the log file " + job.log_path + ": the file is read-only");
    }
    if (!job.io.start_file(job.log_path)) {
        console_line_and_stop(job, "Cannot write the log file " + job.log_path + ": " + job.io.error_text());
    }
    job.log_open = true;
    printl(job, "This is eZUV, Version " + job.version + ", " + job.date);
    printl(job, "Opening " + padded(job.input_file, 47));

    std::string contents;
    if (!job.io.read_file(job.input_file, contents)) {
        printl_and_stop(job, "Cannot read file " + job.input_file);
    }
    load_store(job, contents);

    if (job.optimise) {
        // No MIDI file is written in this mode.
        optimise(job);
        musicxml_write(job);
    } else {
        int first_call = 1;
        zuva(job, first_call, job.nsyst, job.bars_per_system, false);
        if (job.commidi.midi_on) assign_midi_channels(job);
        zuvb(job, 1, job.system_measures, job.ncalls, false);
        midi_write_file(job);
        musicxml_write(job);
    }
    // A log that cannot be written fails the run before its outputs replace earlier ones.
    if (!flush_output(job)) stop1(job);
    commit_outputs(job);
    return 0;
}

int run_job(Job& job, const std::vector<std::string>& args) {
    int status = 0;
    try {
        status = run(job, args);
    } catch (const Stop& stop) {
        discard_outputs(job);
        try {
            end_progress_line(job);
        } catch (const Stop&) {
            // The log failed while the progress line was ended; the stop was said already.
        }
        status = stop.status;
    }
    if (!flush_output(job)) status = 1;
    return status;
}

}  // namespace

void load_store(Job& job, const std::string& contents) {
    Inbuff& s = job.inbuff;
    s.store_pos = 0;
    s.store_line_next = 1;
    s.store_text.clear();
    // The stored lines are never longer than the file's (trailing blanks,
    // carriage returns and comment lines are dropped); include files make
    // the text grow later.
    s.store_text.reserve(contents.size());
    s.include_names.clear();
    int file_line = 0;  // the record's number in the file, comment lines counted
    std::size_t pos = 0;
    while (pos < contents.size()) {
        ++file_line;
        std::size_t end = contents.find('\n', pos);
        std::size_t next = end == std::string::npos ? contents.size() : end + 1;
        if (end == std::string::npos) end = contents.size();
        std::string_view record(contents.data() + pos, end - pos);
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        pos = next;

        refuse_long_record(job, record, "", file_line);
        std::string field = padded(record, kLineLen);
        // A tab reads as a blank, in the header and in the body alike.
        std::replace(field.begin(), field.end(), '\t', ' ');
        int len = lenstr(field, kLineLen);
        if (len == 0) len = 1;
        if (field[0] == '%') continue;
        if (s.store_pos + len > kMaxMainChars) {
            console_line(job, "Too many characters in file, stopping");
            write_zuvaerr(job, file_line);
            stop1(job);
        }
        int k = s.store_line_next;
        s.store_line_len[k] = len;
        s.store_line_origin[k] = file_line;
        s.store_line_source[k] = 0;
        s.store_text.append(field, 0, static_cast<std::size_t>(len));
        s.store_pos += len;
        s.store_line_next += 1;
        if (k == kStoreLineSlots) {
            printl(job, "Too many lines in input file");
            write_zuvaerr(job, file_line);
            stop1(job);
        }
    }
    s.store_line_count = s.store_line_next - 1;
    s.store_pos = 0;
    s.store_line_next = 1;
}

int run_zuv(Io& io, const std::vector<std::string>& args) {
    JobHome home(io);
    return run_job(home.job(), args);
}

int run_zuv_then_exit(Io& io, const std::vector<std::string>& args) {
    JobHome home(io, JobHome::AtEnd::leave_to_exit);
    return run_job(home.job(), args);
}

int run_zuv(Io& io, const std::vector<std::string>& args, TrialMemoUse memo) {
    JobHome home(io);
    home.job().trial_memo = memo;
    return run_job(home.job(), args);
}

}  // namespace zuv
