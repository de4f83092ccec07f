/*
 * Sweeps the instrument in a loop on one thread, in run(), while calls from other threads change
 * what the next sweep will be. A pass copies the options, the calibration and the generation under
 * mutex_, measures without the lock while it feeds the hub, then either keeps the complete sweep
 * or gives it up. Requests that affect the measurement change the shared state and raise
 * generation_ under the same lock; the point callback compares that counter with the pass's own
 * copy and ends the sweep when they differ. The mutex is not recursive, so code that already holds
 * it must use set_error_locked and status_json_locked, not set_error or status_json. The helpers
 * at the top turn sweep data into the JSON the page reads.
 */
#include "sweeper.h"

#include <cmath>

#include "json_text.h"
#include "measure/files/whole_file.h"
#include "measure/formats/file_head.h"
#include "page_columns.h"
#include "settings_form.h"

namespace live {
namespace {

// The calibration's warnings as a JSON array of strings.
std::string warnings_json(const std::vector<std::string>& warnings) {
    std::vector<std::string> quoted;
    for (const std::string& warning : warnings) quoted.push_back(json_string(warning));
    return json_array(quoted);
}

using Clock = std::chrono::steady_clock;

// [["peak","10.000000 MHz, -1.000 dB"],...] from the markers' lines.
std::string markers_json(const std::string& text) {
    // Splits the text line by line, and each line at its first ": ". A line without that separator
    // becomes a pair with an empty second part, and empty lines are skipped: "peak: 1 MHz\n\nnote"
    // gives [["peak","1 MHz"],["note",""]].
    std::vector<std::string> pairs;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            pairs.push_back("[" + json_string(line.substr(0, colon)) + "," +
                            json_string(line.substr(colon + 2)) + "]");
        } else if (!line.empty()) {
            pairs.push_back("[" + json_string(line) + ",\"\"]");
        }
        // When the last line has no break, end is the text's size, so this steps one past it and
        // the loop ends.
        at = end + 1;
    }
    return json_array(pairs);
}

// A CSV row without its line break.
std::string without_break(std::string row) {
    if (!row.empty() && row.back() == '\n') row.pop_back();
    return row;
}

std::string start_json(std::uint64_t number, const common::Options& options,
                       const measure::MeasuredSweep& sweep) {
    // The header is joined from the CSV columns and the page's own columns in the same order as
    // run() builds each row it sends, so names and values line up. The CSV that is kept for files
    // gets neither the page's columns nor this change.
    const std::string header = without_break(sweep.csv_header()) + page_columns_header(sweep.reflection());
    // The page's axis: the planned frequencies, as the sweep tool's plot.
    const std::vector<std::uint32_t>& plan = options.settings.plan.plannedHz;
    std::vector<std::string> frequencies;
    frequencies.reserve(plan.size());
    for (const std::uint32_t hertz : plan) frequencies.push_back(std::to_string(hertz));
    return "{\"sweep\":" + std::to_string(number) + ",\"points\":" + std::to_string(plan.size()) +
           ",\"header\":" + json_string(header) + ",\"frequencies\":" + json_array(frequencies) +
           ",\"settings\":" + settings_json(options) + "}";
}

// The markers that have a place on the magnitude plot, found ones only:
// [{"name":"peak","hz":...,"db":...},...].
std::string marker_points_json(const measure::Markers& markers) {
    std::vector<std::string> points;
    // Both edges of the band carry the name "-3 dB", so a reader of the list tells them apart by
    // frequency, not by name.
    for (const auto& [name, marker] : {std::pair<const char*, const measure::Marker*>{"peak", &markers.peak},
                                       {"-3 dB", &markers.lower3Db},
                                       {"-3 dB", &markers.upper3Db},
                                       {"minimum", &markers.minimum}}) {
        if (!marker->found) continue;
        points.push_back("{\"name\":" + json_string(name) + ",\"hz\":" + json_number(marker->frequencyHz) +
                         ",\"db\":" + json_number(marker->db) + "}");
    }
    return json_array(points);
}

}  // namespace

Sweeper::Sweeper(VNADeviceHelper* instrument, const common::Options& initial,
                 const measure::Calibration* calibration, StreamHub& hub, const SweeperConfig& config,
                 const volatile std::sig_atomic_t* stopRequest)
    : instrument_(instrument),
      calibration_(calibration != nullptr ? std::make_shared<const measure::Calibration>(*calibration) : nullptr),
      reflection_(initial.settings.reflection),
      hub_(hub),
      config_(config),
      stopRequest_(stopRequest),
      options_(initial),
      bench_(initial.settings.reflection),
      home_(initial) {
    // No lock is needed here, since no other thread can know the object yet. The fields this fills
    // are part of the status, so they must be set before run() publishes the first one.
    describe_calibration(new_sweep(initial, calibration_.get()));
    // The bench takes its start as calibration file text: the given calibration written out, or
    // else the configured text.
    bench_.start_from(calibration_ ? measure::format_calibration(*calibration_) : config.calibrationText);
}

// Copies what the sweep says of its calibration into the fields the status is made from. It has to
// be called again whenever the calibration or the plan changes, or the page would go on showing
// the old state.
void Sweeper::describe_calibration(const measure::MeasuredSweep& sweep) {
    calibrationState_ = sweep.calibration_state();
    calibrated_ = sweep.calibrated();
    interpolatedFrom_ = sweep.interpolated_from();
    kitName_ = sweep.kit_name();
    isolation_ = sweep.isolation_applied();
    calibrationWarnings_ = sweep.calibration_warnings();
}

// Keeps one unmeasured sweep per generation, so that the calibration, reference and smoothing are
// not set up again for each sweep. The caller must measure a copy, as run() does: measuring the
// returned object itself would leave its points in the next sweep.
const measure::MeasuredSweep& Sweeper::prepared(const common::Options& options,
                                                const measure::Calibration* calibration, std::uint64_t generation) {
    // Generations start at 0, and so does preparedGeneration_, so the number alone could not tell
    // that nothing has been prepared yet; isPrepared_ does.
    if (!isPrepared_ || preparedGeneration_ != generation) {
        prepared_ = new_sweep(options, calibration);
        preparedGeneration_ = generation;
        isPrepared_ = true;
    }
    return prepared_;
}

measure::MeasuredSweep Sweeper::new_sweep(const common::Options& options,
                                          const measure::Calibration* calibration) {
    measure::MeasuredSweep sweep = common::sweep_of(options);
    std::string why;
    // Every settings change and calibration was checked against the other
    // (apply_settings_form, apply_calibration), so it applies.
    if (calibration != nullptr) sweep.apply_calibration(*calibration, &why);
    // The reference and the smoothing were checked against the plan when
    // they or the plan changed.
    if (!options.reference.frequencyHz.empty()) sweep.set_reference(options.reference, &why);
    sweep.set_math(options.math);
    sweep.set_smoothing(options.smoothPercent, &why);
    return sweep;
}

// Reads the atomic counter without taking mutex_, so the check made after every point does not
// wait for a thread that is busy with the shared state.
bool Sweeper::interrupted(std::uint64_t generation) const {
    return generation_.load(std::memory_order_acquire) != generation ||
           (stopRequest_ != nullptr && *stopRequest_ != 0);
}

// Since mutex_ is held while the status is handed over, statuses reach the hub in the order of the
// changes they describe.
void Sweeper::publish_status() {
    hub_.set_status(status_json_locked());
}

void Sweeper::run() {
    {
        // Gives the hub a status to keep before the first sweep begins, for clients that join
        // early.
        std::lock_guard<std::mutex> lock(mutex_);
        publish_status();
    }
    for (;;) {
        common::Options options;
        std::shared_ptr<const measure::Calibration> calibration;
        std::string standard;  // the standard this sweep is measured as, if any
        std::uint64_t generation = 0, number = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Stopping is part of the condition, so that a held sweeper can still be ended. It is
            // tested before the first wait too, so a stop() made earlier is not missed.
            changed_.wait(lock, [&] { return stopping_ || !held_; });
            if (stopping_) break;
            // Options, calibration, standard and generation have to be copied under one lock. If
            // the generation were read later, a change in between would go unnoticed: the sweep
            // would run to its end with old settings, and prepared() would keep them under the new
            // number.
            options = options_;
            calibration = calibration_;
            standard = measuring_;
            generation = generation_.load();
            // Counts sweeps started, so numbers begin at 1, leaving 0 to mean "none yet", and they
            // skip the sweeps given up. If sweep 5 is abandoned, the next complete one can be
            // number 6 while sweepsDone_ rises by one only.
            number = ++sweepsStarted_;
        }
        if (stopRequest_ != nullptr && *stopRequest_ != 0) break;
        // After a device failure the instrument is null, and one attempt to open it is made per
        // pass. Going back to the top lets a stop or a hold take effect between attempts.
        if (instrument_ == nullptr && !reopen()) continue;

        // As the sweep tool does: each point into the sweep, and the rows
        // kept once the points their group delay is taken from are in;
        // the page is sent each point's row and the one before it anew.
        // A standard is measured as it is: uncalibrated, without a reference,
        // maths or smoothing.
        measure::MeasuredSweep sweep =
            standard.empty() ? prepared(options, calibration.get(), generation) : common::sweep_of(options);
        std::string csv = sweep.csv_comments() + sweep.csv_header();
        // The number of rows already in csv, which is also the index of the next row to append.
        std::size_t csvRows = 0;
        hub_.begin_sweep(number, start_json(number, options, sweep));
        const Clock::time_point started = Clock::now();
        const bool complete = sweep.run(
            instrument_,
            [&](const measure::PointResult& point) {
                // Appends only rows that will not change any more, each once. With csvRows at 1
                // and three rows settled, rows 1 and 2 are added and csvRows becomes 3.
                for (const std::size_t settled = sweep.settled_rows(); csvRows < settled; ++csvRows) {
                    csv += sweep.csv_row(csvRows);
                }
                const std::string previousRow =
                    point.index > 0 ? without_break(sweep.csv_row(point.index - 1)) + page_columns(sweep, point.index - 1)
                                    : "";
                hub_.add_point(point.index, without_break(sweep.csv_row(point.index)) + page_columns(sweep, point.index),
                               previousRow);
                // Indexes count from 0 but the message counts from 1: index 4 with 3 attempts
                // reads "point 5 was measured again after 2 failed attempts". set_error takes
                // mutex_, which is free here because the measuring runs without it.
                if (point.attempts > 1) {
                    set_error("point " + std::to_string(point.index + 1) + " was measured again after " +
                              std::to_string(point.attempts - 1) + " failed attempt" +
                              (point.attempts > 2 ? "s" : ""));
                }
                return !interrupted(generation);
            },
            stopRequest_);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

        if (complete) {
            // The rows at the end may not have settled during the sweep; now that no further point
            // comes, they are added as they stand.
            for (; csvRows < sweep.measured_count(); ++csvRows) csv += sweep.csv_row(csvRows);
            const std::string lastRow =
                sweep.measured_count() > 0 ? without_break(sweep.csv_row(sweep.measured_count() - 1)) +
                                                 page_columns(sweep, sweep.measured_count() - 1)
                                           : "";
            // A smoothed sweep's rows are whole only now: all of them again.
            std::string smoothedRows;
            if (sweep.smoothing() > 0.0) {
                csv = sweep.csv_text();
                std::vector<std::string> rows;
                for (std::size_t i = 0; i < sweep.measured_count(); ++i) {
                    rows.push_back(json_string(without_break(sweep.csv_row(i)) + page_columns(sweep, i)));
                }
                smoothedRows = ",\"smoothedRows\":" + json_array(rows);
            }
            const std::string date = measure::utc_timestamp(measure::sweep_time());
            std::string markersText, why;
            sweep.markers_text(&markersText, &why);
            // The points with a place on the plot are sent for a transmission sweep only; a
            // reflection sweep gets an empty list, so the field is there in both cases.
            const std::string markers =
                markers_json(markersText) + ",\"markerPoints\":" +
                (reflection_ ? std::string("[]") : marker_points_json(sweep.markers()));
            std::vector<std::string> warningTexts;
            for (const std::string& warning : sweep.warnings()) warningTexts.push_back(json_string(warning));
            const std::string warnings = json_array(warningTexts);
            // Taken only after the texts are built, so that the page's requests do not wait for
            // the formatting. It is held to the end of this block, so the counters, the kept sweep
            // and the status change together.
            std::lock_guard<std::mutex> lock(mutex_);
            // The standard asked for may have been replaced or cleared while this sweep ran; then
            // the sweep is not stored under the old name. The test for an empty name comes first
            // because two empty names would also be equal.
            if (!standard.empty() && measuring_ == standard) {
                std::string refusal;
                if (!bench_.store(standard, sweep, date, &refusal)) {
                    // Set directly, not through set_error_locked, which would publish a status
                    // now, with the standard still shown as being measured and this sweep not yet
                    // counted. The publish_status() below sends it all at once.
                    error_ = "the " + standard + " was not stored: " + refusal;
                    ++errors_;
                }
                // Cleared on a refusal as well, so the sweeper returns to ordinary sweeps and does
                // not repeat the standard by itself.
                measuring_.clear();
            }
            ++sweepsDone_;
            lastSweepSeconds_ = seconds;
            last_.number = number;
            // The sweep is moved from here on, so everything that is read from it, such as rows,
            // markers and warnings, has to be taken before this line.
            last_.sweep = std::move(sweep);
            last_.csv = std::move(csv);
            last_.date = date;
            // Called after last_ is filled, so a page that asks for the files as soon as it sees
            // the end event gets this sweep and not the one before.
            hub_.complete_sweep("{\"sweep\":" + std::to_string(number) +
                                    ",\"sweeps\":" + std::to_string(sweepsDone_) +
                                    ",\"seconds\":" + json_number(seconds) + ",\"markers\":" + markers +
                                    ",\"warnings\":" + warnings +
                                    ",\"row\":" + json_string(lastRow) + smoothedRows + "}",
                                lastRow);
            // Only sets the flag: the wait at the top of the loop sees it on the next pass and
            // leaves through the common ending, even while held.
            if (config_.sweepLimit != 0 && sweepsDone_ >= config_.sweepLimit) stopping_ = true;
            publish_status();
            continue;
        }
        hub_.abandon_sweep();
        // A sweep ended by a change, a hold or a stop is no error, and the top of the loop decides
        // what comes next. Only a device failure goes on to close the instrument.
        if (sweep.failure().reason != measure::StopReason::Device) continue;

        set_error(sweep.failure_text() + "; the sweep starts again");
        OstrelClose(instrument_);
        // Null tells the next pass to reopen, and keeps the ending below from closing the same
        // handle twice when the pause is cut short.
        instrument_ = nullptr;
        if (!pause(config_.retryPause)) break;
    }
    if (instrument_ != nullptr) OstrelClose(instrument_);
    instrument_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    stopping_ = true;
    publish_status();
}

bool Sweeper::reopen() {
    std::int32_t error = 0;
    instrument_ = OstrelOpen(0, 0, 0, &error);
    if (instrument_ != nullptr) return true;
    set_error("the instrument is gone: OstrelOpen reported error code " + std::to_string(error) +
              "; trying again");
    // The result can be ignored, because run() checks for a stop itself at the top of its loop.
    pause(config_.retryPause);
    return false;
}

bool Sweeper::pause(std::chrono::milliseconds length) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Only stopping_ ends the wait early. A change of settings also notifies, but the condition is
    // then still false and the pause runs its full length.
    changed_.wait_for(lock, length, [&] { return stopping_; });
    return !stopping_ && !(stopRequest_ != nullptr && *stopRequest_ != 0);
}

void Sweeper::set_error(const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    set_error_locked(error);
}

void Sweeper::set_error_locked(const std::string& error) {
    error_ = error;
    ++errors_;
    publish_status();
}

// Raising the generation ends a sweep in progress after its current point; the notification wakes
// run() if it is held or pausing. The flag is set under the lock so that the wake-up cannot fall
// between a waiter's check and its sleep.
void Sweeper::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    changed_.notify_all();
}

bool Sweeper::finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void Sweeper::change_settings(const common::Options& next) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = next;
    // What no longer fits the new plan is dropped, and said so.
    measure::MeasuredSweep check(options_.settings);
    std::string why;
    if (!options_.reference.frequencyHz.empty() && !check.set_reference(options_.reference, &why)) {
        // The message has to be made before the reference is replaced, since that wipes its name.
        // The maths goes with it, as it has nothing to work against.
        set_error_locked("the reference " + options_.reference.name + " was dropped: " + why);
        options_.reference = measure::ReferenceTrace{};
        options_.math = measure::TraceMath::None;
    }
    if (!check.set_smoothing(options_.smoothPercent, &why)) {
        set_error_locked("the smoothing was turned off: " + why);
        options_.smoothPercent = 0.0;
    }
    // The calibration's state follows the plan: interpolated or not.
    describe_calibration(new_sweep(options_, calibration_.get()));
    // Comes last so that the new generation and the status cover the options after anything unfit
    // has been dropped. The lock is held throughout, so run() cannot pick up the options halfway.
    changed_locked();
}

// To be called before the lock is released after any change of options_. The new generation does
// two things: it ends the current sweep and it makes prepared() build its sweep anew.
void Sweeper::changed_locked() {
    generation_.fetch_add(1, std::memory_order_acq_rel);
    changed_.notify_all();
    publish_status();
}

// Used where options_ stays as it is: a standard is to be measured, or a calibration is applied or
// removed. The new generation also discards the prepared sweep, which still carries the old
// calibration.
void Sweeper::restart_sweep() {
    generation_.fetch_add(1, std::memory_order_acq_rel);
    changed_.notify_all();
    publish_status();
}

std::shared_ptr<const measure::Calibration> Sweeper::calibration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The caller shares ownership, so the calibration it got stays valid even if another one is
    // applied meanwhile.
    return calibration_;
}

// Only asks for the measurement; run() does it and stores the result. The request outlives a sweep
// that is given up, so after a hold or a change of settings the next whole sweep is still taken as
// this standard.
bool Sweeper::measure_standard(const std::string& name, std::string* why) {
    bool known = false;
    for (const std::string& standard : standards_of_path(reflection_)) known = known || standard == name;
    if (!known) {
        std::string names;
        for (const std::string& standard : standards_of_path(reflection_)) {
            names += (names.empty() ? "" : ", ") + standard;
        }
        *why = "'" + name + "' is not a standard of " + (reflection_ ? "a reflection" : "a transmission") +
               " sweep (" + names + ")";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_) {
        *why = "the sweep is held: run it to measure the " + name;
        return false;
    }
    measuring_ = name;
    restart_sweep();
    return true;
}

bool Sweeper::apply_calibration(std::string* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    measure::Calibration calibration;
    if (!bench_.calibration(&calibration, why)) return false;
    // Tried on a throwaway sweep with the settings of the moment first, so that a calibration that
    // does not fit leaves the current one in force.
    measure::MeasuredSweep trial = common::sweep_of(options_);
    if (!trial.apply_calibration(calibration, why)) return false;
    calibration_ = std::make_shared<const measure::Calibration>(std::move(calibration));
    describe_calibration(trial);
    bench_.mark_applied();
    restart_sweep();
    return true;
}

void Sweeper::remove_calibration() {
    std::lock_guard<std::mutex> lock(mutex_);
    calibration_.reset();
    describe_calibration(common::sweep_of(options_));
    restart_sweep();
}

// Empties the bench but leaves the calibration that corrects the sweeps. The generation is not
// raised: a standard's sweep under way runs on, and is not stored at its end because measuring_ no
// longer matches.
void Sweeper::clear_calibration() {
    std::lock_guard<std::mutex> lock(mutex_);
    bench_.clear();
    measuring_.clear();
    publish_status();
}

// Fills the bench only; the sweeps are corrected with it once apply_calibration() is called.
bool Sweeper::load_calibration(const std::string& text, std::string* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!bench_.load(text, why)) return false;
    publish_status();
    return true;
}

bool Sweeper::calibration_file(std::string* text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    *text = bench_.text();
    return !text->empty();
}

bool Sweeper::save_calibration(std::string* why) {
    // One save at a time, and the disk outside the sweep's lock, so that
    // the sweep never waits for it.
    std::lock_guard<std::mutex> saving(saving_);
    std::string text;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (config_.calibrationPath.empty()) {
            *why = "ostrel-live was started without --calibration FILE: download the calibration instead";
            return false;
        }
        if (bench_.empty()) {
            *why = "no standard is measured yet";
            return false;
        }
        // A copy, so the standards may change while the file is being written. Where both locks
        // are needed, saving_ is taken before mutex_.
        text = bench_.text();
    }
    return measure::write_file_whole(config_.calibrationPath, text, why);
}

bool Sweeper::store_last_as_reference(std::string* why) {
    measure::ReferenceTrace reference;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (sweepsDone_ == 0) {
            *why = "no sweep is complete yet";
            return false;
        }
        const measure::MeasuredSweep& last = last_.sweep;
        reference.name = "sweep " + std::to_string(last_.number);
        reference.reflection = last.reflection();
        for (std::size_t i = 0; i < last.measured_count(); ++i) {
            reference.frequencyHz.push_back(last.trace().plannedHz[i]);
            reference.values.push_back(last.value_at(i));
        }
    }
    // Called with the lock released, since set_reference() takes it itself. The sweep is checked
    // there against the plan of the moment, which may have changed since it was measured, so this
    // can still be refused.
    return set_reference(reference, why);
}

bool Sweeper::set_reference(const measure::ReferenceTrace& reference, std::string* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The check runs on an empty sweep with the current settings, so a refused reference leaves
    // the old one in place. The maths chosen before is kept for the new one.
    measure::MeasuredSweep check(options_.settings);
    if (!check.set_reference(reference, why)) return false;
    options_.reference = reference;
    changed_locked();
    return true;
}

void Sweeper::clear_reference() {
    std::lock_guard<std::mutex> lock(mutex_);
    options_.reference = measure::ReferenceTrace{};
    // Maths without a reference is a state set_trace_options() refuses, so both are reset
    // together.
    options_.math = measure::TraceMath::None;
    changed_locked();
}

bool Sweeper::set_trace_options(measure::TraceMath math, double smoothPercent, std::string* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (math != measure::TraceMath::None && options_.reference.frequencyHz.empty()) {
        *why = "the maths needs a reference: store the sweep as one, or send a file";
        return false;
    }
    measure::MeasuredSweep check(options_.settings);
    if (!check.set_smoothing(smoothPercent, why)) return false;
    // Both values are assigned only after both checks have passed, so a refusal changes neither.
    options_.math = math;
    options_.smoothPercent = smoothPercent;
    changed_locked();
    return true;
}

bool Sweeper::reference_json(std::string* json) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (options_.reference.frequencyHz.empty()) return false;
    // The reference has its own frequencies; setting it on a sweep of the current settings gives
    // one value per planned frequency, which is why one index serves both lists below.
    measure::MeasuredSweep onPlan(options_.settings);
    std::string why;
    if (!onPlan.set_reference(options_.reference, &why)) return false;
    std::vector<std::string> hertz, db, deg;
    const std::vector<std::uint32_t>& planned = options_.settings.plan.plannedHz;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const std::complex<double> value = onPlan.reference()[i];
        const double magnitude = std::abs(value);
        hertz.push_back(std::to_string(planned[i]));
        // A zero magnitude has no logarithm, and JSON has no infinity or NaN, so such points are
        // sent as null. A value of 0.1 gives -20 dB and 0 degrees.
        const bool known = std::isfinite(magnitude) && magnitude > 0.0;
        db.push_back(known ? json_number(20.0 * std::log10(magnitude)) : "null");
        deg.push_back(known ? json_number(std::arg(value) * 180.0 / 3.14159265358979323846) : "null");
    }
    *json = "{\"name\":" + json_string(options_.reference.name) +
            ",\"math\":" + json_string(measure::trace_math_name(options_.math)) +
            ",\"smooth\":" + json_number(options_.smoothPercent) + ",\"hz\":" + json_array(hertz) +
            ",\"db\":" + json_array(db) + ",\"deg\":" + json_array(deg) + "}";
    return true;
}

void Sweeper::hold(bool held) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without this, a repeated request to run would raise the generation and throw away the sweep
    // in progress.
    if (held_ == held) return;
    held_ = held;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    changed_.notify_all();
    publish_status();
}

common::Options Sweeper::settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
}

bool Sweeper::last_touchstone(measure::TouchstoneFormat format, std::string* text, std::string* refusal) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sweepsDone_ == 0) return false;
    // A refusal still returns true: false is kept for "no sweep yet", and the caller recognises a
    // refusal by the empty text and the reason in *refusal.
    if (!last_.sweep.touchstone_text("", format, last_.date, text, refusal)) text->clear();
    return true;
}

// Copies the whole sweep under the lock, so the caller can write files from it at leisure while
// run() replaces last_.
bool Sweeper::last_complete(CompleteSweep* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sweepsDone_ == 0) return false;
    *out = last_;
    return true;
}

std::uint64_t Sweeper::sweeps_done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sweepsDone_;
}

std::string Sweeper::status_json() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_json_locked();
}

std::string Sweeper::status_json_locked() const {
    // The rate is the inverse of the last sweep's measuring time: 0.25 s gives 4 sweeps a second,
    // and 0 is sent before the first is complete, which also avoids the division by zero.
    return "{\"held\":" + std::string(held_ ? "true" : "false") +
           ",\"running\":" + std::string(finished_ ? "false" : "true") +
           ",\"sweeps\":" + std::to_string(sweepsDone_) +
           ",\"rate\":" + json_number(lastSweepSeconds_ > 0 ? 1.0 / lastSweepSeconds_ : 0.0) +
           ",\"settings\":" + settings_json(options_) +
           ",\"reflection\":" + std::string(reflection_ ? "true" : "false") +
           ",\"calibrated\":" + std::string(calibrated_ ? "true" : "false") +
           ",\"calibration\":" + json_string(calibrationState_) +
           ",\"bench\":" + bench_.json() + ",\"measuring\":" + json_string(measuring_) +
           ",\"canSave\":" + std::string(config_.calibrationPath.empty() ? "false" : "true") +
           ",\"home\":" + settings_json(home_) +
           ",\"interpolatedFrom\":" + std::to_string(interpolatedFrom_) +
           ",\"kit\":" + json_string(kitName_) +
           ",\"isolation\":" + std::string(isolation_ ? "true" : "false") +
           ",\"calibrationWarnings\":" + warnings_json(calibrationWarnings_) +
           ",\"reference\":" + (options_.reference.frequencyHz.empty() ? std::string("null")
                                                                       : json_string(options_.reference.name)) +
           ",\"math\":" + json_string(measure::trace_math_name(options_.math)) +
           ",\"smooth\":" + json_number(options_.smoothPercent) +
           ",\"error\":" + json_string(error_) +
           ",\"errors\":" + std::to_string(errors_) + "}";
}

}  // namespace live
