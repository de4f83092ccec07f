/*
 * Finds a bridge's three error terms from the readings of three standards, and uses them to pass
 * between a device's reflection and its reading. solve_one_port_calibration walks a sweep and
 * calls solve_one_port_terms at each frequency, which first refuses readings that cannot be told
 * apart and then solves a 3 by 3 linear system. The terms then serve corrected_reflection, whose
 * arithmetic undoes that of raw_reflection. The solvers return an empty string for success and
 * otherwise the reason.
 */
#include "measure/calibration/one_port_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace measure {
namespace {

// Readings closer than this, relative to the largest of the three, count
// as alike: noise-free readings of different standards through any usable
// bridge are many orders of magnitude further apart.
constexpr double kAlikeTolerance = 1e-9;

bool is_finite(Complex value) { return std::isfinite(value.real()) && std::isfinite(value.imag()); }

// Expanded along the first row. It serves both the system's own matrix and the three with a column
// replaced.
Complex determinant(const Complex m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// std::norm is the squared magnitude, so this is the row's Euclidean length.
double row_length(const Complex row[3]) {
    return std::sqrt(std::norm(row[0]) + std::norm(row[1]) + std::norm(row[2]));
}

struct Named {
    const char* name;
    Complex value;
};

// The first pair of `values` that lie within `tolerance` of each other, or
// nullptr.
const char* alike_pair(const Named values[3], double tolerance, const char** other) {
    for (int i = 0; i < 3; ++i) {
        for (int k = i + 1; k < 3; ++k) {
            // With <=, two equal values count as alike even at a tolerance of zero, which is what
            // three readings of zero lead to.
            if (std::abs(values[i].value - values[k].value) <= tolerance) {
                *other = values[k].name;
                return values[i].name;
            }
        }
    }
    return nullptr;
}

// Empty when the standards' own reflections differ, so that their readings
// can tell the terms apart.
std::string check_definitions(const ReflectionStandards& actual) {
    const Named truth[3] = {{"open", actual.open}, {"short", actual.shorted}, {"load", actual.load}};
    const char* other = nullptr;
    // The tolerance is used as it stands here, not scaled: the ideal reflections +1, -1 and 0 are
    // at least 1 apart.
    if (const char* first = alike_pair(truth, kAlikeTolerance, &other)) {
        return std::string("the ") + first + " and the " + other + " standards are defined alike";
    }
    return "";
}

}  // namespace

Complex raw_reflection(const OnePortErrorTerms& terms, Complex actual) {
    return terms.directivity + terms.tracking * actual / (1.0 - terms.sourceMatch * actual);
}

Complex corrected_reflection(const OnePortErrorTerms& terms, Complex measured) {
    // For the reading 0.6 with those same terms, `leaving` is 0.5 and the result 0.5 / (0.9 + 0.2
    // * 0.5) = 0.5, the device again.
    const Complex leaving = measured - terms.directivity;
    return leaving / (terms.tracking + terms.sourceMatch * leaving);
}

std::string solve_one_port_terms(const ReflectionStandards& readings, OnePortErrorTerms* terms,
                                 const ReflectionStandards& actual) {
    const Named read[3] = {{"open", readings.open}, {"short", readings.shorted}, {"load", readings.load}};
    const Named truth[3] = {{"open", actual.open}, {"short", actual.shorted}, {"load", actual.load}};
    // Has to come before the search for alike readings: a distance that is NaN compares false
    // there and would pass as different.
    for (const Named& standard : read) {
        if (!is_finite(standard.value)) {
            return std::string("the ") + standard.name + " reads out of the detectors' range";
        }
    }
    const std::string definitions = check_definitions(actual);
    if (!definitions.empty()) return definitions;
    const char* other = nullptr;
    double largest = 0.0;
    // Scaling by the largest reading judges weak readings by their relative spread, not by their
    // level.
    for (const Named& standard : read) largest = std::max(largest, std::abs(standard.value));
    if (const char* first = alike_pair(read, kAlikeTolerance * largest, &other)) {
        return std::string("the ") + first + " and the " + other + " read alike";
    }

    // Rows [1, G m, -G] times (e00, e11, e00 e11 - e01) equal m.
    Complex matrix[3][3];
    Complex right[3];
    for (int i = 0; i < 3; ++i) {
        matrix[i][0] = 1.0;
        matrix[i][1] = truth[i].value * read[i].value;
        matrix[i][2] = -truth[i].value;
        right[i] = read[i].value;
    }
    const Complex det = determinant(matrix);
    const double scale = row_length(matrix[0]) * row_length(matrix[1]) * row_length(matrix[2]);
    // The product of the row lengths is the largest magnitude the determinant can have, so the
    // test doesn't depend on the readings' overall size. Its negated form also refuses a
    // determinant that is NaN.
    if (!(std::abs(det) > kAlikeTolerance * scale)) return "the readings give no solution";
    Complex unknowns[3];
    // Cramer's rule: each unknown is the determinant with its column replaced by the right-hand
    // side, divided by the system's own.
    for (int column = 0; column < 3; ++column) {
        Complex replaced[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) replaced[i][k] = k == column ? right[i] : matrix[i][k];
        }
        unknowns[column] = determinant(replaced) / det;
    }
    terms->directivity = unknowns[0];
    terms->sourceMatch = unknowns[1];
    // The third unknown is e00 e11 - e01, so e01 is the product less that unknown. With the terms
    // 0.1, 0.2 and 0.9 it is -0.88, and 0.02 + 0.88 gives back 0.9.
    terms->tracking = unknowns[0] * unknowns[1] - unknowns[2];
    // *terms is already written at this point, so its content counts only when the returned string
    // is empty.
    if (!is_finite(terms->tracking)) return "the readings give no solution";
    return "";
}

std::string solve_one_port_calibration(const std::vector<double>& frequenciesHz,
                                       const std::vector<ReflectionStandards>& readings,
                                       std::vector<OnePortErrorTerms>* terms,
                                       const ReflectionStandards& actual) {
    terms->clear();
    if (frequenciesHz.size() != readings.size()) {
        return "the standards were read at " + std::to_string(readings.size()) + " points, not " +
               std::to_string(frequenciesHz.size());
    }
    // One set of definitions holds for the whole sweep, so a clash between them is reported once,
    // without a frequency in front.
    const std::string definitions = check_definitions(actual);
    if (!definitions.empty()) return definitions;
    std::vector<OnePortErrorTerms> solved(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const std::string why = solve_one_port_terms(readings[i], &solved[i], actual);
        if (!why.empty()) {
            char where[48];
            std::snprintf(where, sizeof where, "at %.0f Hz ", frequenciesHz[i]);
            return where + why;
        }
    }
    // `terms` was emptied on entry and is filled only here, so a caller never sees part of a
    // sweep.
    terms->swap(solved);
    return "";
}

}  // namespace measure
