// The sweep settings the page may change, as the form fields it sends:
// start, stop (frequencies in the sweep tool's syntax: 10k, 1.5M), points,
// spacing (lin or log), averages, aperture (the points group delay is
// taken over, odd), and where the results are referred to:
// electrical_delay_ns, port_extension_ns, port_extension_loss_db and z0
// (numbers, as the sweep tool's options of those names). A field left out
// keeps its value. Inside a calibration's span the plan may change: the
// calibration is interpolated to it.
#ifndef OSTREL_LIVE_SETTINGS_FORM_H
#define OSTREL_LIVE_SETTINGS_FORM_H

#include <cstdint>
#include <map>
#include <string>

#include "measure/calibration/calibration.h"
#include "options.h"

namespace live {

// The most points the live view sweeps: two sweeps of them are kept for
// the pages and the downloads.
constexpr std::uint32_t kMaxLivePoints = 10001;
constexpr std::uint32_t kMaxLiveAverages = 10000;

// The fields of a form's body (application/x-www-form-urlencoded) as sent,
// decoded, a field given twice kept twice. False, with *why a sentence for
// the page, for a body that is not NAME=VALUE&NAME=VALUE...: a field with
// no '=' or more than one, one without a name, an empty one ('&&', or an
// '&' at an end), or a '%' not followed by two hexadecimal digits. An
// empty body has no fields.
bool parse_form_fields(const std::string& body, std::multimap<std::string, std::string>* fields,
                       std::string* why);

// `current` with the fields applied and its plan made anew, into *next.
// False, with *why a sentence for the page and *next untouched, for an
// unknown field, a value that does not read, settings that make no sweep,
// a plan that `calibration` (may be null) was not made over, or a change
// of the plan of a sweep whose frequencies come from a list.
bool apply_settings_form(const std::multimap<std::string, std::string>& fields,
                         const common::Options& current, const measure::Calibration* calibration,
                         common::Options* next, std::string* why);

// `current` with the kit of `text` (a kit file; empty: none, so the
// calibration file's own kit or ideal standards), into *next. False, with
// *why naming the line, for a text that is not a kit file, a transmission
// sweep, or a kit the calibration's standards give no terms with.
bool apply_kit_text(const std::string& text, const common::Options& current,
                    const measure::Calibration* calibration, common::Options* next, std::string* why);

// The settings the page shows, as a JSON object: start, stop, points,
// averages, spacing, startText, stopText, electricalDelayNs,
// portExtensionNs, portExtensionLossDb, z0 and kit (its name; empty: none
// given).
std::string settings_json(const common::Options& options);

}  // namespace live

#endif
