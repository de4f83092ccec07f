// Windows for the time-domain transforms: the weights laid across the
// measured band before it is transformed, trading the width of a
// reflection's response against the height of its side lobes.
#ifndef OSTREL_MEASURE_TIMEDOMAIN_WINDOW_H
#define OSTREL_MEASURE_TIMEDOMAIN_WINDOW_H

#include <string>

namespace measure {

enum class WindowKind { Rectangular, Hann, Hamming, Kaiser };

struct Window {
    WindowKind kind = WindowKind::Kaiser;
    double beta = 6.0;  // the Kaiser window's shape: 0 is rectangular, larger is smoother
};

// The default: a Kaiser window of beta 6, side lobes about 44 dB down.
inline Window default_window() { return Window{}; }

// "rect", "hann", "hamming", "kaiser" (beta 6) or "kaiser:BETA" with BETA
// from 0 to 30. False, with *why, for anything else.
bool parse_window(const std::string& text, Window* window, std::string* why);

// "rect", "hann", "hamming", "kaiser:6".
std::string window_name(const Window& window);

// The window at `x`, from -1 (one edge) through 0 (the centre, where it is
// 1) to +1 (the other edge); 0 outside.
double window_value(const Window& window, double x);

// The weight of point `index` of `count` laid evenly across the window,
// the outermost points one step inside its edges (so that no measured
// point is weighted by 0).
double window_weight(const Window& window, std::size_t index, std::size_t count);

}  // namespace measure

#endif
