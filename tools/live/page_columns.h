// The columns the page draws beyond the sweep tool's CSV, appended to each
// row it is sent: for a reflection sweep S11's real and imaginary parts
// (the Smith chart) and the magnitude of the impedance, each from the
// measurement layer (the corrected S11, and the impedance it gives). A
// transmission sweep's CSV has every column the page draws already.
// The CSV downloads are the sweep tool's, without these.
#ifndef OSTREL_LIVE_PAGE_COLUMNS_H
#define OSTREL_LIVE_PAGE_COLUMNS_H

#include <cstddef>
#include <string>

#include "measure/measured_sweep.h"

namespace live {

// ",s11_re,s11_im,z_ohm" for a reflection sweep; empty for transmission.
std::string page_columns_header(bool reflection);

// The values of those columns at measured point `index`, each after a
// comma ("nan" where the reading is not whole).
std::string page_columns(const measure::MeasuredSweep& sweep, std::size_t index);

}  // namespace live

#endif
