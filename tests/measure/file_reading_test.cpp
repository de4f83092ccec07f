// The layer's readers: Touchstone files in each form the format allows,
// read to S at 50 ohms, and the CSV of a sweep; files the layer writes read
// back equal; errors name the line.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "measure/formats/csv_format.h"
#include "measure/formats/reference_file.h"
#include "measure/formats/sweep_csv_reader.h"
#include "measure/formats/touchstone.h"
#include "measure/formats/touchstone_merge.h"
#include "measure/formats/touchstone_reader.h"
#include "synthetic.h"

namespace {

using Complex = std::complex<double>;

// S11 of the one-port fixtures: at 1 MHz and at 2 MHz.
const Complex kFirst = std::polar(0.5, -45.0 * synthetic::kPi / 180.0);
// Both magnitude and angle differ from those of kFirst, so a reader that mixed up the two points
// would fail every check below.
const Complex kSecond = std::polar(0.25, 30.0 * synthetic::kPi / 180.0);

// Seventeen significant digits bring a double back from decimal unchanged, so the 1e-12 tolerances
// below judge the reader and not the fixtures' text. The longest such text (sign, point and a
// three-digit exponent) is 24 characters and fits the buffer.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Decibels of the magnitude, then the angle in degrees: kFirst becomes about "-6.0206 -45". A zero
// would print "-inf", which is why the zero-magnitude case below is written out by hand as well.
std::string db_pair(Complex v) {
    return number(20 * std::log10(std::abs(v))) + " " + number(std::arg(v) * 180 / synthetic::kPi);
}
std::string ma_pair(Complex v) { return number(std::abs(v)) + " " + number(std::arg(v) * 180 / synthetic::kPi); }
std::string ri_pair(Complex v) { return number(v.real()) + " " + number(v.imag()); }

// Divides by 1 - s, so s must not be 1 (an open has no finite impedance). For example s = 0 gives
// 50 ohms and s = 0.5 gives 75 / 0.5 = 150 ohms.
Complex z_of(Complex s) { return 50.0 * (1.0 + s) / (1.0 - s); }  // ohms, from S at 50

// Every text describes the same two reflections at 1 and 2 MHz, so one loop can hold all of them
// to the same expected values, whatever the unit, number format, parameter or reference.
TEST(TouchstoneReader, EveryOptionLineFormReadsToTheSameS) {
    const Complex z1 = z_of(kFirst), z2 = z_of(kSecond);
    // Moves S from 50 to 75 ohms by way of the impedance: s = 0 is 50 ohms, which at 75 reads (50
    // - 75) / (50 + 75) = -0.2. Taking such a file's numbers as S at 50 would therefore miss the
    // expected values clearly.
    const auto s75 = [](Complex s) { const Complex z = z_of(s); return (z - 75.0) / (z + 75.0); };
    struct Case {
        const char* what;
        std::string text;
    };
    // Version 1 divides Z by R and multiplies Y by R, while version 2.0 gives Z in ohms; the texts
    // are scaled to match. In the case with two option lines, obeying the second would turn the
    // frequency 1 into 1 GHz and the pairs into dB and degrees.
    const std::vector<Case> cases = {
        {"hertz, DB", "# HZ S DB R 50\n1000000 " + db_pair(kFirst) + "\n2000000 " + db_pair(kSecond) + "\n"},
        {"kilohertz, MA, comments", "! made by hand\n# khz s ma r 50 ! trailing\n1000 " + ma_pair(kFirst) +
                                        " ! first\n\n2000 " + ma_pair(kSecond) + "\n"},
        {"megahertz, RI, fields in another order", "# RI R 50 MHz S\n1 " + ri_pair(kFirst) + "\n2 " + ri_pair(kSecond) + "\n"},
        {"the defaults: GHz, S, MA, 50 ohms", "#\n0.001 " + ma_pair(kFirst) + "\n0.002 " + ma_pair(kSecond) + "\n"},
        {"no option line at all", "0.001 " + ma_pair(kFirst) + "\n0.002 " + ma_pair(kSecond) + "\n"},
        {"Z normalised to R", "# MHZ Z RI R 25\n1 " + ri_pair(z1 / 25.0) + "\n2 " + ri_pair(z2 / 25.0) + "\n"},
        {"Y normalised to R", "# MHZ Y RI R 75\n1 " + ri_pair(75.0 / z1) + "\n2 " + ri_pair(75.0 / z2) + "\n"},
        {"S in another reference", "# MHZ S RI R 75\n1 " + ri_pair(s75(kFirst)) + "\n2 " + ri_pair(s75(kSecond)) + "\n"},
        {"a later option line is ignored", "# MHZ S RI R 50\n# GHZ S DB R 75\n1 " + ri_pair(kFirst) + "\n2 " + ri_pair(kSecond) + "\n"},
        {"version 2.0, Z in ohms", "[Version] 2.0\n# MHz Z RI R 50\n[Number of Ports] 1\n[Number of Frequencies] 2\n"
                                   "[Reference] 50\n[Network Data]\n1 " + ri_pair(z1) + "\n2 " + ri_pair(z2) + "\n[End]\n"},
        {"version 2.0, [Reference] overrides R", "[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n"
                                                 "[Number of Frequencies] 2\n[Reference] 75\n[Network Data]\n1 " +
                                                     ri_pair(s75(kFirst)) + "\n2 " + ri_pair(s75(kSecond)) + "\n[End]\n"},
    };
    for (const Case& c : cases) {
        // New for each case, so that values left by an earlier form cannot satisfy the checks of a
        // later one.
        measure::NetworkData data;
        std::string why;
        ASSERT_TRUE(measure::read_touchstone_text(c.text, 1, &data, &why)) << c.what << ": " << why;
        // Compared exactly, so scaling by the unit has to land on 1e6 and 2e6 even from 0.001 and
        // 0.002 GHz. A wrong number of points stops here, before the indexing below.
        ASSERT_EQ(data.frequencyHz, (std::vector<double>{1e6, 2e6})) << c.what;
        EXPECT_LT(std::abs(data.s11[0] - kFirst), 1e-12) << c.what;
        EXPECT_LT(std::abs(data.s11[1] - kSecond), 1e-12) << c.what;
    }
}

// The four parameters are all different and s21 is not s12, so an exchange of the two middle pairs
// shows. Version 1 order is S11 S21 S12 S22.
TEST(TouchstoneReader, TwoPortOrdersAndMatrixForms) {
    const Complex s11(0.1, 0.2), s21(0.7, -0.3), s12(0.05, 0.01), s22(-0.2, 0.4);
    struct Case {
        const char* what;
        std::string text;
        // True where the file gives one triangle of the matrix only; s12 is then expected to equal
        // s21.
        bool symmetric;
    };
    // The noise row starts at 0.5, below the 1 of the record before it: a falling frequency is how
    // version 1 marks the start of noise data. In the 12_21 case the second reference stands on a
    // line of its own, and the information block holds a word that would fail as a number if it
    // were not skipped.
    const std::vector<Case> cases = {
        {"version 1, a record over three lines", "# MHZ S RI R 50\n1 " + ri_pair(s11) + " " + ri_pair(s21) + "\n  " +
                                                     ri_pair(s12) + "\n " + ri_pair(s22) + "\n",
         false},
        {"version 1, noise parameters after the data are skipped",
         "# MHZ S RI R 50\n1 " + ri_pair(s11) + " " + ri_pair(s21) + " " + ri_pair(s12) + " " + ri_pair(s22) +
             "\n0.5 1.2 0.3 45 0.2\n",
         false},
        {"version 2.0, 12_21", "[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] 12_21\n"
                               "[Number of Frequencies] 1\n[Reference] 50\n 50\n[Begin Information]\nanything\n"
                               "[End Information]\n[Network Data]\n1 " + ri_pair(s11) + " " + ri_pair(s12) + " " +
                                   ri_pair(s21) + " " + ri_pair(s22) + "\n[Noise Data]\n1 1 2 3 4\n[End]\n",
         false},
        {"version 2.0, 21_12", "[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                               "[Number of Frequencies] 1\n[Network Data]\n1 " + ri_pair(s11) + " " + ri_pair(s21) +
                                   " " + ri_pair(s12) + " " + ri_pair(s22) + "\n[End]\n",
         false},
        {"version 2.0, Upper", "[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Matrix Format] Upper\n"
                               "[Number of Frequencies] 1\n[Network Data]\n1 " + ri_pair(s11) + " " + ri_pair(s21) +
                                   "\n" + ri_pair(s22) + "\n[End]\n",
         true},
    };
    for (const Case& c : cases) {
        measure::NetworkData data;
        std::string why;
        ASSERT_TRUE(measure::read_touchstone_text(c.text, 2, &data, &why)) << c.what << ": " << why;
        ASSERT_EQ(data.frequencyHz.size(), 1u) << c.what;
        EXPECT_LT(std::abs(data.s11[0] - s11), 1e-12) << c.what;
        EXPECT_LT(std::abs(data.s21[0] - s21), 1e-12) << c.what;
        // An Upper file has three pairs, and its middle one serves for both directions.
        EXPECT_LT(std::abs(data.s12[0] - (c.symmetric ? s21 : s12)), 1e-12) << c.what;
        EXPECT_LT(std::abs(data.s22[0] - s22), 1e-12) << c.what;
    }
    // A zero magnitude in dB, as some writers give it.
    measure::NetworkData zero;
    // Minus infinity in dB is 10^(-inf / 20), exactly 0, so the check needs no tolerance. The same
    // text as a real part is refused in the next test.
    std::string problem;
    ASSERT_TRUE(measure::read_touchstone_text("# MHZ S DB R 50\n1 -inf 0\n", 1, &zero, &problem)) << problem;
    EXPECT_EQ(zero.s11[0], 0.0);
    // An ideal thru in Z does not exist, but its S renormalises to another
    // reference without a singular step: a matched line stays a line.
    measure::NetworkData data;
    std::string why;
    ASSERT_TRUE(measure::read_touchstone_text("# MHZ S RI R 50\n1 0 0 1 0 1 0 0 0\n", 2, &data, &why)) << why;
    EXPECT_LT(std::abs(data.s21[0] - 1.0), 1e-15);
}

TEST(TouchstoneReader, RefusalsNameTheLine) {
    struct Case {
        std::string text;
        int ports;
        // A part of the message, looked up with find, so wording before or after it may change
        // without breaking the test.
        const char* expected;
    };
    // A record has 1 + 2 x ports x ports numbers, 3 for one port, which is where "2 of its 3"
    // comes from. Z = -1 normalised fails because S = (z - 1) / (z + 1) would divide by zero. A
    // wrong count of frequencies is reported at [End], the first line where the count is known to
    // be final.
    const std::vector<Case> cases = {
        {"# MHZ S RI R 50\n1 0.1 0.2\n2 0.1 x\n", 1, "line 3: 'x' is not a number"},
        {"# MHZ S RI R 50\n1 0.1 0.2\n2 0.1\n", 1, "line 3: the last record has 2 of its 3 numbers"},
        {"# MHZ S RI R 50\n2 0.1 0.2\n1 0.1 0.2\n", 1, "line 3: frequency 1000000 Hz does not rise"},
        {"! c\n# MHZ H RI R 50\n1 0.1 0.2\n", 1, "line 2: H parameters are not read"},
        {"# MHZ S RI Q 50\n", 1, "line 1: the option line holds 'Q'"},
        {"# MHZ S RI R -5\n", 1, "line 1: R must be followed"},
        {"# MHZ Z RI R 50\n1 -1 0\n", 1, "line 2: the values at 1000000 Hz do not convert to S"},
        {"# MHZ S RI R 50\n! nothing\n", 1, "line 2: the file holds no data"},
        {"# MHZ S RI R 50\n1 nan 0\n", 1, "line 2: 'nan' is not a number"},
        {"# MHZ S RI R 50\n1 -inf 0\n", 1, "line 2: the values at 1000000 Hz do not convert to S"},
        {"# MHZ S DB R 50\n-inf -inf 0\n", 1, "line 2: frequency '-inf' is not a number of hertz"},
        {"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n", 1, "line 3: [Number of Ports] is 2"},
        {"[Version] 2.1\n", 1, "line 1: version '2.1' is not read"},
        {"# MHz S RI R 50\n[Number of Ports] 1\n", 1, "line 2: [NUMBER OF PORTS] is a version 2.0 keyword"},
        {"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Number of Frequencies] 2\n[Network Data]\n"
         "1 0 0\n[End]\n",
         1, "line 7: [Number of Frequencies] is 2, but 1 are in [Network Data]"},
        {"[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Number of Frequencies] 1\n[Network Data]\n", 2,
         "line 5: a two-port file needs [Two-Port Data Order]"},
        {"[Version] 2.0\n[Number of Ports] 2\n[Reference] 50 75\n", 2, "line 3: the ports have different references"},
        {"[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 1\n[Network Data]\n1 0 0\n", 1,
         "line 5: the file ends without [End]"},
    };
    for (const Case& c : cases) {
        measure::NetworkData data;
        std::string why;
        // EXPECT and not ASSERT, so one wrong message does not hide the results of the remaining
        // cases.
        EXPECT_FALSE(measure::read_touchstone_text(c.text, c.ports, &data, &why)) << c.text;
        EXPECT_NE(why.find(c.expected), std::string::npos) << c.text << "\n-> " << why;
    }
    std::string why;
    measure::NetworkData data;
    // One byte over the limit and nothing but spaces. Without the size check the text would be
    // refused for holding no data, so the message is checked to tell the two apart.
    EXPECT_FALSE(measure::read_touchstone_text(std::string(measure::kMaxReadFileBytes + 1, ' '), 1, &data, &why));
    EXPECT_NE(why.find("larger than"), std::string::npos) << why;
}

// Four points: the second too strong for the magnitude converter.
measure::Trace small_trace() {
    // The second point's magnitude of 2000 is about +66 dB. Later tests rely on it: it has no
    // value in the CSV and is left out of Touchstone files.
    measure::Trace trace = synthetic::measured(
        {1000000, 2000000, 3000000, 4000000},
        {std::polar(0.5, 0.3), std::polar(2000.0, 0.0), std::polar(1e-3, -2.5), std::polar(1.0, 3.1)},
        measure::DetectorModel{}, 0);
    // Works on the trace in place, so it has to follow the making of the four points.
    measure::update_group_delay(&trace);
    return trace;
}

TEST(TouchstoneReader, FilesTheLayerWritesReadBackEqual) {
    const measure::Trace trace = small_trace();
    std::vector<Complex> s11;
    // Half of S21 at each point, so S11 values taken from the wrong column or the wrong row do not
    // match.
    for (std::size_t i = 0; i < trace.s21Db.size(); ++i) s11.push_back(measure::s21_at(trace, i) * 0.5);
    // -300 dB reads back as 1e-15, well within the 1e-8 allowed below.
    s11[2] = 0.0;  // written as -300 dB
    for (const measure::TouchstoneFormat format :
         {measure::TouchstoneFormat::Db, measure::TouchstoneFormat::Ma, measure::TouchstoneFormat::Ri}) {
        // Both writers get the same trace, so the one-port file has to drop the same point as the
        // two-port one even though its S11 values come from a separate vector.
        measure::NetworkData two, one;
        std::string why;
        ASSERT_TRUE(measure::read_touchstone_text(measure::touchstone_text(trace, format, {"a"}), 2, &two, &why)) << why;
        ASSERT_TRUE(measure::read_touchstone_text(measure::touchstone_s1p_text(trace, s11, format, {"a"}), 1, &one,
                                                  &why))
            << why;
        // Maps a row of the file to its point in the trace: row 1 is point 2, since point 1 has no
        // row.
        const std::size_t kept[] = {0, 2, 3};  // the point out of range is left out
        ASSERT_EQ(two.frequencyHz.size(), 3u);
        ASSERT_EQ(one.frequencyHz.size(), 3u);
        // Touchstone numbers carry nine significant digits.
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_EQ(two.frequencyHz[r], trace.plannedHz[kept[r]]);
            // The angle sets the tolerance: 3.1 rad is about 177.616916 degrees, where nine digits
            // round to within 5e-7 degrees, or 9e-9 rad at magnitude 1.
            EXPECT_LT(std::abs(two.s21[r] - measure::s21_at(trace, kept[r])), 1e-8);
            // A sweep of S21 alone leaves the other three without measured values. At -300 dB each
            // is 1e-15, so their sum stays far below the limit.
            EXPECT_LT(std::abs(two.s11[r]) + std::abs(two.s12[r]) + std::abs(two.s22[r]), 1e-12);
            EXPECT_LT(std::abs(one.s11[r] - s11[kept[r]]), 1e-8);
        }
    }
}

TEST(SweepCsvReader, ReadsTheLayersCsvAndNamesBadLines) {
    const measure::Trace trace = small_trace();
    // Header and rows are made for the same detector choice; with different ones the columns would
    // not line up.
    std::string text = measure::csv_header(OSTREL_ADC_BOTH);
    for (std::size_t i = 0; i < trace.s21Db.size(); ++i) {
        measure::PointResult point;
        point.index = i;
        text += measure::csv_row(OSTREL_ADC_BOTH, point, trace);
    }
    measure::ReferenceTrace read;
    std::string why;
    ASSERT_TRUE(measure::read_sweep_csv_text(text, &read, &why)) << why;
    EXPECT_FALSE(read.reflection);
    // Unlike the Touchstone files, the CSV keeps a row for the point out of range, so indices in
    // the file and the trace agree.
    ASSERT_EQ(read.frequencyHz.size(), 4u);
    EXPECT_TRUE(std::isnan(read.values[1].real()));  // "nan" stays without a value
    // Point 1 is passed over because it is not a number. The ratio is compared rather than the
    // difference, since point 2 has a magnitude near 1e-3 and an absolute tolerance would hardly
    // test it. Rounding to 5e-7 dB is a relative error of about 6e-8.
    for (const std::size_t i : {0, 2, 3}) {
        EXPECT_EQ(read.frequencyHz[i], trace.plannedHz[i]);
        // Six decimals of dB and degrees.
        EXPECT_LT(std::abs(read.values[i] / measure::s21_at(trace, i) - 1.0), 1e-6);
    }
    struct Case {
        std::string text;
        const char* expected;
    };
    // Four columns are enough for a valid header, so the cases that use it are refused for their
    // rows or for having none.
    const std::string header = "frequency_hz,planned_hz,s11_db,s11_deg\n";
    const std::vector<Case> cases = {
        {"a,b\n1,2\n", "line 1: not the header of a sweep's CSV"},
        {header + "1,1,0,0\n2,2,0\n", "line 3: the row has 3 columns, the header 4"},
        {header + "1,1,0,0\n2,2,x,0\n", "line 3: 'x' and '0' are not both numbers"},
        {header + "2,2,0,0\n1,1,0,0\n", "line 3: the frequencies do not rise"},
        {header, "the file holds a header and no points"},
        {"", "the file is empty"},
    };
    for (const Case& c : cases) {
        // The trace filled by the successful read above is passed again; only the result and the
        // message count here.
        EXPECT_FALSE(measure::read_sweep_csv_text(c.text, &read, &why)) << c.text;
        EXPECT_NE(why.find(c.expected), std::string::npos) << c.text << "\n-> " << why;
    }
}

// The flag says whether the path measures reflection. A one-port file is accepted with true and
// refused with false, because it has no S21 to compare with.
TEST(ReferenceFile, TheParameterMustFitThePath) {
    const std::string s1p = "# MHZ S RI R 50\n1 0.5 0\n2 0.5 0\n";
    measure::ReferenceTrace trace;
    std::string why;
    // The upper-case extension is accepted, and the name kept is the last part of the path only.
    ASSERT_TRUE(measure::reference_from_text("dir/open.S1P", s1p, true, &trace, &why)) << why;
    EXPECT_EQ(trace.name, "open.S1P");
    EXPECT_FALSE(measure::reference_from_text("open.s1p", s1p, false, &trace, &why));
    EXPECT_NE(why.find("a one-port file holds S11 only"), std::string::npos) << why;
    // The content is the valid text used above, so it is the file name's extension alone that
    // causes the refusal.
    EXPECT_FALSE(measure::reference_from_text("open.txt", s1p, true, &trace, &why));
    EXPECT_NE(why.find("open.txt: a reference is a Touchstone file"), std::string::npos) << why;
    // The record has 2 of its 3 numbers. The reader's own message is passed on with the file name
    // put in front of its line number.
    EXPECT_FALSE(measure::reference_from_text("open.s1p", "1 0.5\n", true, &trace, &why));
    EXPECT_NE(why.find("open.s1p: line 1:"), std::string::npos) << why;
}

TEST(TouchstoneMerge, RoundTripAndDifferentPlansRefused) {
    const measure::Trace trace = small_trace();
    std::vector<Complex> s11;
    // A ramp, different at each point, so a shifted row would be noticed after the merge.
    for (std::size_t i = 0; i < trace.s21Db.size(); ++i) s11.push_back(Complex(0.1 * i, -0.05));
    s11[1] = Complex(0.3, 0.3);  // the transmission file leaves point 1 out: so must the merge's input
    measure::NetworkData reflection, transmission;
    std::string why;
    measure::Trace kept = trace;  // the reflection file without point 1, as the transmission one
    std::vector<Complex> keptS11 = {s11[0], s11[2], s11[3]};
    // Each column erased here must lose the same index, or the later rows would be written with a
    // neighbour's values or frequency.
    for (auto* v : {&kept.s21Db, &kept.s21Deg}) v->erase(v->begin() + 1);
    kept.frequencyHz.erase(kept.frequencyHz.begin() + 1);
    kept.plannedHz.erase(kept.plannedHz.begin() + 1);
    kept.magnitudeRange.erase(kept.magnitudeRange.begin() + 1);
    kept.phaseRange.erase(kept.phaseRange.begin() + 1);
    // The two inputs and the merged file each use a different number format, so the merge has to
    // work on values and cannot copy columns of text.
    ASSERT_TRUE(measure::read_touchstone_text(
        measure::touchstone_s1p_text(kept, keptS11, measure::TouchstoneFormat::Ri, {}), 1, &reflection, &why));
    ASSERT_TRUE(measure::read_touchstone_text(measure::touchstone_text(trace, measure::TouchstoneFormat::Db, {}), 2,
                                              &transmission, &why));
    std::string text;
    ASSERT_TRUE(measure::merged_touchstone_text(reflection, transmission, measure::TouchstoneFormat::Ma, {"merged"},
                                                &text, &why))
        << why;
    measure::NetworkData merged;
    ASSERT_TRUE(measure::read_touchstone_text(text, 2, &merged, &why)) << why << text;
    EXPECT_EQ(merged.comments.front(), "merged");
    // Exact equality: the merge keeps the frequencies of its inputs and does not recompute them.
    ASSERT_EQ(merged.frequencyHz, transmission.frequencyHz);
    for (std::size_t i = 0; i < merged.frequencyHz.size(); ++i) {
        // Much tighter than the 1e-8 of the round trip above. A magnitude near 0.2 cut to nine
        // digits can be off by 5e-10, so the merged text needs more digits than that.
        EXPECT_LT(std::abs(merged.s11[i] - reflection.s11[i]), 1e-12);
        EXPECT_LT(std::abs(merged.s21[i] - transmission.s21[i]), 1e-12);
        // Neither file measured these, and they must be exactly zero; the 1e-15 that -300 dB
        // converts to would fail.
        EXPECT_EQ(std::abs(merged.s12[i]) + std::abs(merged.s22[i]), 0.0);
    }
    // Other plans: a point more, a frequency moved, the files swapped.
    measure::NetworkData more = transmission;
    // Only the frequencies and S21 grow, which is enough because the counts are compared.
    more.frequencyHz.push_back(5e6);
    more.s21.push_back(1.0);
    EXPECT_FALSE(measure::merged_touchstone_text(reflection, more, measure::TouchstoneFormat::Db, {}, &text, &why));
    EXPECT_NE(why.find("the reflection file holds 3 frequencies, the transmission file 4"), std::string::npos) << why;
    measure::NetworkData moved = transmission;
    // The message counts points from 1, so index 1 is its point 2. That is 3 MHz, since the point
    // at 2 MHz was left out of both files. A difference of 1 Hz is already refused.
    moved.frequencyHz[1] += 1.0;
    EXPECT_FALSE(measure::merged_touchstone_text(reflection, moved, measure::TouchstoneFormat::Db, {}, &text, &why));
    EXPECT_NE(why.find("point 2 is at 3000000 Hz in the reflection file and at 3000001 Hz"), std::string::npos) << why;
    // The frequencies agree here, so the refusal has to come from which file holds which
    // parameters.
    EXPECT_FALSE(measure::merged_touchstone_text(transmission, reflection, measure::TouchstoneFormat::Db, {}, &text, &why));
}

}  // namespace
