/*
 * Passes finished rounds from the calling thread to one writing thread through the queue jobs_,
 * and puts each into a file. keep_rounds_in starts the thread and keep_round queues; write_jobs
 * takes the front job, moves waiting files across, then writes the round, with keep_pending as the
 * way out when that fails. mutex_ guards the queue and the flags but is released during file
 * calls, so queueing does not wait for a disk. finish_rounds waits for an empty queue up to
 * end_bound, then takes over what is left.
 */
#include "platform/results_writer.h"

#include "platform/cp437.h"
#include "platform/results_csv.h"
#include "platform/results_file_name.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Far more than a student can take in one minute, so that a full folder of
// one name gives up rather than trying for ever.
constexpr int most_counted_names = 1000;

} // namespace

void report_on_standard_error(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

PlacedFile place_file(
    ResultsFiles& files, const std::string& folder, const std::string& plain_name, std::string_view text)
{
    PlacedFile placed;
    for (int counter = 1; counter <= most_counted_names; ++counter) {
        placed.name = name_with_counter(plain_name, counter);
        // The write itself tells whether the name is taken; asking beforehand would let another
        // computer take it in between.
        placed.result = files.write_new_file(folder, placed.name, text);
        if (placed.result.outcome != FileWrite::name_taken) {
            return placed;
        }
    }
    placed.result = { FileWrite::failed, std::to_string(most_counted_names) + " files of that name are there already" };
    return placed;
}

ResultsWriter::~ResultsWriter()
{
    // Has to come before stopping_, because write_jobs leaves on that flag even with jobs still
    // queued.
    finish_rounds();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Destroying a joinable std::thread terminates the program; when no folder was given, none was
    // started.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ResultsWriter::keep_rounds_in(std::string folder)
{
    if (folder.empty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Set before the thread starts. move_pending_files and write_round read folder_ without
        // the lock, so it must not change while jobs run.
        folder_ = std::move(folder);
        // A job without a round makes write_jobs move the pending files at the start.
        jobs_.push_back({});
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { write_jobs(); });
        }
    }
    changed_.notify_all();
}

void ResultsWriter::keep_round(RoundResults round)
{
    {
        std::lock_guard lock(mutex_);
        if (folder_.empty() || abandoned_) {
            return;
        }
        // The time is taken as the round is handed over, so a long wait in the queue does not
        // shift its stamp.
        jobs_.push_back({ true, std::move(round), static_cast<std::int64_t>(std::time(nullptr)) });
    }
    changed_.notify_all();
}

std::thread::id ResultsWriter::writer_thread()
{
    std::lock_guard lock(mutex_);
    return thread_.get_id();
}

void ResultsWriter::finish_rounds()
{
    std::unique_lock lock(mutex_);
    // A job leaves the queue only when done, so an empty queue means finished and not merely
    // begun. Once waiting was given up, a later call, such as the destructor's, returns at once
    // and does not write the pending files again.
    if (abandoned_ || changed_.wait_for(lock, times_.end_bound, [this] { return jobs_.empty(); })) {
        return;
    }
    abandoned_ = true;
    // A copy, since the writing thread may still be using the front job through its reference.
    const std::deque<Job> left = jobs_;
    lock.unlock();
    for (const Job& job : left) {
        if (job.has_round) {
            keep_pending(job,
                folder_ + " had not taken the file "
                    + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(times_.end_bound).count())
                    + " seconds after the program was asked to end");
        }
    }
}

void ResultsWriter::write_jobs()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || abandoned_ || !jobs_.empty(); });
        if (stopping_ || abandoned_) {
            return;
        }
        // The reference stays valid while unlocked: push_back on a deque does not move its
        // elements, and only this thread pops.
        const Job& job = jobs_.front();
        lock.unlock();
        move_pending_files();
        if (job.has_round) {
            write_round(job);
        }
        lock.lock();
        // finish_rounds has copied the remaining jobs by now, so this thread must start no more of
        // them.
        if (abandoned_) {
            return;
        }
        jobs_.pop_front();
        changed_.notify_all();
    }
}

void ResultsWriter::move_pending_files()
{
    const std::string pending = files_.pending_folder();
    if (pending.empty()) {
        return;
    }
    FolderListing listing = files_.list_folder(pending);
    std::sort(listing.names.begin(), listing.names.end());
    for (const std::string& name : listing.names) {
        if (!is_results_file_name(name)) {
            continue;
        }
        const std::optional<std::string> text = files_.read_file(pending, name);
        if (!text) {
            continue;
        }
        const PlacedFile placed = place_file(files_, folder_, name, *text);
        if (placed.result.outcome != FileWrite::written) {
            // The folder still cannot be written: they wait for the next round.
            return;
        }
        // Removed only once written in its new place, so a stop in between leaves two copies
        // rather than none.
        files_.remove_file(pending, name);
        report_("calibro: results moved from " + files_.path_in(pending, name) + " to "
            + files_.path_in(folder_, placed.name) + "\n");
    }
}

void ResultsWriter::write_round(const Job& job)
{
    const RoundStamp stamp = files_.stamp_at(job.wall_seconds);
    const PlacedFile placed = place_file(
        files_, folder_, results_file_name(stamp, job.round.student, 1), round_file_text(job.round, stamp));
    if (placed.result.outcome != FileWrite::written) {
        keep_pending(job, folder_ + " cannot be written (" + placed.result.cause + ")");
    }
}

void ResultsWriter::keep_pending(const Job& job, const std::string& why)
{
    // Runs on the writing thread from write_round, or on the ending thread from finish_rounds. The
    // stamp comes from the job's own seconds, so the kept file bears the time of the round and not
    // of the failure.
    const RoundStamp stamp = files_.stamp_at(job.wall_seconds);
    const std::string student = utf8_of_cp437(job.round.student);
    const std::string pending = files_.pending_folder();
    std::string cause;
    if (pending.empty()) {
        report_("calibro: results of " + student + " not written: " + why
            + "; no folder of the user's data to keep them in\n");
        return;
    }
    if (!files_.make_folders(pending, cause)) {
        report_("calibro: results of " + student + " not written: " + why + "; " + pending + ": " + cause + "\n");
        return;
    }
    const PlacedFile placed = place_file(
        files_, pending, results_file_name(stamp, job.round.student, 1), round_file_text(job.round, stamp));
    if (placed.result.outcome != FileWrite::written) {
        report_("calibro: results of " + student + " not written: " + why + "; " + pending + ": " + placed.result.cause
            + "\n");
        return;
    }
    report_("calibro: results of " + student + " kept in " + files_.path_in(pending, placed.name) + ": " + why
        + "; they move there at the next round or start\n");
}
