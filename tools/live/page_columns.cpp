/*
 * Builds the text appended to a sweep's CSV header and rows for the page; both functions add
 * nothing for a transmission sweep, and the row's values must keep the header's order.
 */
#include "page_columns.h"

#include <complex>

#include "measure/formats/file_numbers.h"
#include "measure/readouts/reflection_readouts.h"

namespace live {

std::string page_columns_header(bool reflection) { return reflection ? ",s11_re,s11_im,z_ohm" : ""; }

std::string page_columns(const measure::MeasuredSweep& sweep, std::size_t index) {
    // A point without an S11 value gets an empty string, not three empty columns.
    if (!sweep.reflection() || index >= sweep.s11().size()) return "";
    const std::complex<double> s11 = sweep.s11()[index];
    std::string out;
    for (const double value : {s11.real(), s11.imag(), std::abs(measure::impedance_of(s11))}) {
        out += ',';
        measure::append_exact(&out, value);
    }
    return out;
}

}  // namespace live
