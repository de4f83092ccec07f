// The markers the page asks the server for, as form fields: `at` a
// frequency (repeatable, or several separated by commas; 10M, 1.5 MHz),
// `delta_to` the number of the marker the others are read against, and
// `levels` the levels below the peak a transmission filter's shape is
// read at (-3,-6,-20,-60). The values are read by the measurement layer.
#ifndef OSTREL_LIVE_MARKER_FORM_H
#define OSTREL_LIVE_MARKER_FORM_H

#include <map>
#include <string>

#include "measure/readouts/marker_request.h"

namespace live {

// False, with *why naming the field and its value, for an unknown field,
// a value that is not a frequency or a number, or a request the layer
// cannot read (too many markers or levels, a delta to a marker that is not
// placed, a level not below 0 dB; levels on a reflection sweep).
bool marker_request_from_form(const std::multimap<std::string, std::string>& fields, bool reflection,
                              measure::MarkerRequest* request, std::string* why);

}  // namespace live

#endif
