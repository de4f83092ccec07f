// Reading back the CSV of a sweep (csv_format.h) as a reference trace: the
// planned frequencies (planned_hz, else frequency_hz) and S21 from s21_db
// and s21_deg, or S11 from s11_db and s11_deg. The other columns are not
// looked at; "nan" is a point without a value.
#ifndef OSTREL_MEASURE_SWEEP_CSV_READER_H
#define OSTREL_MEASURE_SWEEP_CSV_READER_H

#include <string>

#include "measure/traces/reference_trace.h"

namespace measure {

// False, with *why naming the line, for text that is not such a CSV, a row
// of another number of columns, a value that is not a number, or
// frequencies that do not rise. The trace's name is left empty.
bool read_sweep_csv_text(const std::string& text, ReferenceTrace* trace, std::string* why);

}  // namespace measure

#endif
