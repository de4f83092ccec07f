/*
 * Builds, as one string, the gnuplot commands for a Smith chart, without running gnuplot itself. A
 * single counter numbers the grid's circles and labels while the text grows, so the commands that
 * remove them at the end can name exactly the range used. The order matters: axes and grid come
 * first because gnuplot draws them when it meets the plot command, the inline data must follow
 * that command directly, and the removals and resets come last.
 */
#include "smith_chart.h"

#include <cmath>
#include <cstdio>

namespace sweep {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kGridColour = "#b8b8b8";

// The normalised resistances and reactances the grid shows.
constexpr double kGridValues[] = {0.2, 0.5, 1.0, 2.0, 5.0};

// A pattern may use fewer than four values: printf ignores surplus arguments, so the zeros passed
// by default do no harm.
std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

class Objects {
public:
    explicit Objects(int first) : next_(first), first_(first) {}

    // A circle of `radius` about (x, y), from `startDeg` to `endDeg`
    // counter-clockwise, as a thin line.
    std::string arc(double x, double y, double radius, double startDeg, double endDeg,
                    const char* colour = kGridColour, const char* dash = "") {
        // nowedge leaves out the two radii that gnuplot would otherwise draw from the centre to
        // the ends of an arc, and back keeps the grid beneath the trace.
        char text[240];
        std::snprintf(text, sizeof text,
                      "set object %d circle at %.6f,%.6f size %.6f arc [%.4f:%.4f] nowedge "
                      "fillstyle empty border linecolor rgb '%s' linewidth 1 %s back\n",
                      next_++, x, y, radius, startDeg, endDeg, colour, dash);
        return text;
    }

    std::string label(const std::string& text, double x, double y, const char* place) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "set label %d '%s' at %.4f,%.4f %s font ',7' textcolor rgb '#707070' back\n",
                      next_++, text.c_str(), x, y, place);
        return line;
    }

    // Covers first_ up to, but not including, next_. Objects and labels share the counter, so both
    // kinds are unset for each number. From 100, the grid takes 100 to 131 and the VSWR circle and
    // its label 132 and 133.
    std::string remove_all() const {
        std::string out;
        for (int i = first_; i < next_; ++i) {
            out += "unset object " + std::to_string(i) + "\nunset label " + std::to_string(i) + "\n";
        }
        return out;
    }

private:
    int next_;
    int first_;
};

std::string value_text(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string grid(Objects& objects) {
    std::string out = objects.arc(0.0, 0.0, 1.0, 0.0, 360.0);
    out += objects.label("0", -1.0, 0.0, "right offset -0.3,0");
    for (double r : kGridValues) {
        // Resistance r: centre (r / (1 + r), 0), radius 1 / (1 + r).
        out += objects.arc(r / (1 + r), 0.0, 1.0 / (1 + r), 0.0, 360.0);
        // The label sits where the circle crosses the real axis on the left, at centre minus
        // radius: r = 0.2 gives -0.667, r = 1 gives 0. On the right all these circles meet at (1,
        // 0).
        out += objects.label(value_text(r), (r - 1) / (r + 1), 0.0, "left offset 0.2,0.5");
    }
    for (double magnitude : kGridValues) {
        for (double x : {magnitude, -magnitude}) {
            // Reactance x: centre (1, 1 / x), radius 1 / |x|, inside the unit
            // circle between (1, 0) and ((x^2 - 1) / (x^2 + 1), 2x / (x^2 + 1)).
            const double px = (x * x - 1) / (x * x + 1), py = 2 * x / (x * x + 1);
            // The angle, seen from the arc's centre, of its end on the unit circle. For x = 0.5
            // that end is (-0.6, 0.8) and the centre (1, 2), so atan2 gives -143.13 degrees,
            // turned into 216.87 to keep the arc's angles ascending.
            double meet = std::atan2(py - 1 / x, px - 1) * 180 / kPi;
            if (meet < 0) meet += 360;
            // The other end is (1, 0), straight below the centre for a positive x (270 degrees)
            // and straight above it for a negative one (90 degrees). Swapping the angles would
            // draw the part outside the unit circle.
            out += x > 0 ? objects.arc(1.0, 1 / x, 1 / x, meet, 270.0)
                         : objects.arc(1.0, 1 / x, -1 / x, 90.0, meet);
            out += objects.label((x > 0 ? "+j" : "-j") + value_text(magnitude), 1.07 * px, 1.07 * py,
                                 "center");
        }
    }
    out += "set arrow 1 from -1,0 to 1,0 nohead linecolor rgb '" + std::string(kGridColour) + "' back\n";
    return out;
}

}  // namespace

std::string smith_chart_commands(const std::vector<std::complex<double>>& s11,
                                 const measure::ReflectionMarkers& markers, bool showMarkers,
                                 int firstObject) {
    Objects objects(firstObject);
    // A ratio of -1 gives both axes the same unit length, so circles stay round; the range of 1.15
    // leaves room for the labels at 1.07.
    std::string out =
        "set size ratio -1\nset xrange [-1.15:1.15]\nset yrange [-1.15:1.15]\n"
        "unset xtics\nunset ytics\nunset grid\nunset border\nset xlabel ''\nset ylabel ''\n"
        "set title 'S11, Smith chart (50 ohm)'\n";
    out += grid(objects);
    // VSWR 2: |S11| = 1/3.
    out += objects.arc(0.0, 0.0, 1.0 / 3.0, 0.0, 360.0, "#2e8b57", "dashtype 2");
    out += objects.label("VSWR 2", 0.0, -1.0 / 3.0, "center offset 0,-0.7");

    // minimumIndex is read only under this flag, and must then be a valid index into s11.
    const bool marker = showMarkers && markers.minimumFound;
    if (marker) {
        char text[64];
        std::snprintf(text, sizeof text, "min %.6g MHz", markers.minimumHz / 1e6);
        const std::complex<double> best = s11[markers.minimumIndex];
        out += objects.label(text, best.real(), best.imag(), "left offset 0.8,0.6");
    }
    bool any = false;
    for (const std::complex<double>& value : s11) any = any || !std::isnan(std::abs(value));
    if (!any) {
        // Without a single number there is no inline data to send, but a plot command is still
        // needed for the grid to appear.
        out += "plot NaN notitle\n";
    } else {
        out += "plot '-' using 1:2 with lines linewidth 1.5 linecolor rgb '#1f5fa0' notitle";
        // Each '-' reads its own block up to an e line, in this order, so the marker's block below
        // depends on the same condition.
        if (marker) out += ", '-' using 1:2 with points pointtype 7 pointsize 1 linecolor rgb '#c0392b' notitle";
        out += "\n";
        for (const std::complex<double>& value : s11) {
            // A blank line breaks the line where a point is not a number.
            out += std::isnan(std::abs(value)) ? "\n" : format("%.6f %.6f\n", value.real(), value.imag());
        }
        out += "e\n";
        if (marker) {
            const std::complex<double> best = s11[markers.minimumIndex];
            out += format("%.6f %.6f\ne\n", best.real(), best.imag());
        }
    }
    out += objects.remove_all();
    out += "unset arrow 1\nset size noratio\nset autoscale\nset xtics\nset ytics\nset grid\nset border\n";
    return out;
}

}  // namespace sweep
