/*
 * Writes each output to a temporary name first, queues the pair in job.staged_outputs, and later
 * either renames the queued files into place or deletes them.
 */
#include "driver/outputs.h"

#include "common/io.h"
#include "common/job.h"
#include "driver/diagnostics.h"

namespace zuv {

namespace {

[[noreturn]] void cannot_write(Job& job, const std::string& target, const std::string& reason) {
    printl_and_stop(job, "Cannot write " + target + ": " + reason);
}

}  // namespace

void stage_output(Job& job, const std::string& target, std::string_view bytes) {
    // Checked before anything is written; cannot_write does not return, so only a missing target
    // or a plain file gets past the switch.
    switch (job.io.path_kind(target)) {
        case Io::PathKind::directory: cannot_write(job, target, "a folder of that name is in the way");
        case Io::PathKind::read_only_file: cannot_write(job, target, "the file is read-only, so it is left as it is");
        case Io::PathKind::other: cannot_write(job, target, "it is not a plain file");
        case Io::PathKind::missing:
        case Io::PathKind::file: break;
    }
    const std::string temporary = target + ".zuvtmp";
    if (!job.io.write_file(temporary, bytes)) {
        // The reason is read before the clean-up, so that removing the partial file cannot change
        // it.
        std::string reason = job.io.error_text();
        job.io.remove_file(temporary);
        cannot_write(job, target, reason);
    }
    job.staged_outputs.push_back({temporary, target});
}

void commit_outputs(Job& job) {
    while (!job.staged_outputs.empty()) {
        const auto [temporary, target] = job.staged_outputs.front();
        if (!job.io.rename_file(temporary, target)) cannot_write(job, target, job.io.error_text());
        // A pair leaves the list only after its rename, so when one fails, it and those behind it
        // are still there for discard_outputs.
        job.staged_outputs.erase(job.staged_outputs.begin());
    }
}

void discard_outputs(Job& job) {
    for (const auto& staged : job.staged_outputs) job.io.remove_file(staged.first);
    job.staged_outputs.clear();
}

}  // namespace zuv
