/*
 * Gathers the marker results of a transmission or reflection sweep into one MarkerReadouts and
 * writes it as text or as JSON. The two readouts functions place the markers, take the differences
 * and then add the filter and notch or the resonances; the reflection flag they leave tells both
 * writers which of these to print. Text and JSON follow the same found and read flags: a result
 * that failed shows its reason, not its numbers. Markers count from 1 in the output and in
 * deltaTo, where 0 means no reference marker.
 */
#include "measure/readouts/marker_readouts.h"

#include <cmath>
#include <cstdio>

#include "measure/readouts/markers.h"

namespace measure {
namespace {

// The sign is written apart from the size so that a rise also shows its "+"; a difference of zero
// reads as "+".
std::string signed_hertz_text(double hertz) { return (hertz >= 0.0 ? "+" : "-") + hertz_text(std::fabs(hertz)); }

// The format must take exactly one double, and may carry words around it. Text beyond 63
// characters is cut off.
std::string fixed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// 130.5 nH, 4.7 pF: four significant figures with an SI prefix.
std::string si_text(double value, const char* unit) {
    static const char* const kPrefixes[] = {"f", "p", "n", "u", "m", "", "k", "M", "G"};
    // Index 5 is the empty prefix, so scaling starts from the plain unit and the loop limits keep
    // the index inside the table.
    int prefix = 5;
    double scaled = value;
    // 4.7e-12 is multiplied by 1000 four times, moving from index 5 to 1, and prints as 4.7 p.
    // Zero would never reach 1, so it is excluded and stays without a prefix.
    while (prefix > 0 && std::fabs(scaled) < 1.0 && scaled != 0.0) {
        scaled *= 1000.0;
        --prefix;
    }
    while (prefix < 8 && std::fabs(scaled) >= 1000.0) {
        scaled /= 1000.0;
        ++prefix;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.4g %s%s", scaled, kPrefixes[prefix], unit);
    return text;
}

std::string placed_line(std::size_t number, const PlacedMarker& m, bool reflection) {
    std::string line = "marker " + std::to_string(number) + ": " + hertz_text(m.frequencyHz) + ": ";
    // An unread marker ends here, before its other figures are used.
    if (!m.read) return line + "not read (" + m.missing + ")\n";
    if (!reflection) {
        line += "|S21| " + fixed("%.3f dB", m.db) + ", phase " +
                (std::isnan(m.degrees) ? std::string("not measured") : fixed("%.2f deg", m.degrees));
        line += ", group delay " +
                (std::isfinite(m.groupDelayNs) ? fixed("%.3f ns", m.groupDelayNs) : std::string("not known"));
        return line + "\n";
    }
    const ReflectionReadout& r = m.readout;
    line += "return loss " + fixed("%.2f dB", r.returnLossDb) + ", |S11| " + fixed("%.2f dB", r.s11Db) +
            ", phase " + fixed("%.2f deg", r.s11Degrees) + ", VSWR " + fixed("%.3f", r.vswr);
    // An open has no finite impedance, so the line stops before the figures derived from it (|Z|,
    // L, C and Q).
    if (!std::isfinite(r.resistanceOhm) || !std::isfinite(r.reactanceOhm)) return line + ", Z infinite (an open)\n";
    // The sign of the reactance goes in front of the j and its size after it: 50 ohm with -25 ohm
    // reads "50.00 - j25.00 ohm".
    line += ", Z " + fixed("%.2f", r.resistanceOhm) + (r.reactanceOhm < 0.0 ? " - j" : " + j") +
            fixed("%.2f ohm", std::fabs(r.reactanceOhm)) + ", |Z| " + fixed("%.2f ohm", m.impedanceMagnitudeOhm);
    // Each element is named only when its value is finite, so a reactance that corresponds to just
    // one of them need not print the other.
    if (std::isfinite(m.inductanceHenry)) line += ", L " + si_text(m.inductanceHenry, "H");
    if (std::isfinite(m.capacitanceFarad)) line += ", C " + si_text(m.capacitanceFarad, "F");
    line += ", Q " + (std::isfinite(m.q) ? fixed("%.3g", m.q) : std::string("not defined (R <= 0)"));
    return line + "\n";
}

// The difference is this marker minus marker `to`, so a positive frequency means this marker lies
// above the reference.
std::string delta_line(std::size_t number, int to, const MarkerDelta& d) {
    std::string line = "marker " + std::to_string(number) + " - marker " + std::to_string(to) + ": ";
    if (!d.read) return line + "not read (both markers must be read)\n";
    return line + signed_hertz_text(d.hz) + ", " + fixed("%+.3f dB", d.db) + ", " + fixed("%+.2f deg", d.degrees) + "\n";
}

std::string filter_lines(const FilterShape& f) {
    if (!f.found) return "insertion loss: not found (" + f.missing + ")\n";
    std::string text = "insertion loss: " + fixed("%.3f dB", f.insertionLossDb) + " at " + hertz_text(f.peakHz) + "\n";
    for (const LevelBand& band : f.levels) {
        text += fixed("%g dB: ", band.levelDb);
        if (!band.found) {
            text += "not found (" + band.missing + ")\n";
            // A level without edges does not end the list; the remaining levels are still
            // reported.
            continue;
        }
        text += hertz_text(band.lowHz) + " to " + hertz_text(band.highHz) + ", bandwidth " +
                hertz_text(band.bandwidthHz) + ", centre " + hertz_text(band.centreHz) + "\n";
    }
    text += "passband ripple: " +
            (f.rippleFound ? fixed("%.3f dB", f.rippleDb) : std::string("not found (it needs both -3 dB points)")) + "\n";
    // The first call puts the level into the label, so -60 gives "shape factor (-60 dB / -3 dB):
    // ".
    text += fixed("shape factor (%g dB / -3 dB): ", f.shapeFactorLevelDb) +
            (f.shapeFactorFound ? fixed("%.3f", f.shapeFactor)
                                : std::string("not found (it needs the edges at both levels)")) + "\n";
    return text;
}

std::string notch_line(const Notch& n) {
    if (!n.found) return "notch: not found (" + n.missing + ")\n";
    // When the bottom had points without a value, the level read is only an upper bound and the
    // depth a lower bound, hence "under" and "or more".
    const std::string below = n.bottomOutOfRange ? "below the converters' range, under " : "";
    const std::string more = n.bottomOutOfRange ? " or more" : "";
    return "notch: " + below + fixed("%.2f dB", n.db) + " at " + hertz_text(n.frequencyHz) + ", " +
           fixed("%.2f dB", n.depthDb) + more + " below the shoulders; -3 dB width " + hertz_text(n.widthHz) + " (" +
           hertz_text(n.lowHz) + " to " + hertz_text(n.highHz) + ")\n";
}

std::string resonance_line(const char* name, const Resonance& r) {
    if (!r.found) return std::string(name) + ": not found (" + r.missing + ")\n";
    return std::string(name) + ": " + hertz_text(r.frequencyHz) + " (R " +
           (std::isfinite(r.resistanceOhm) ? fixed("%.2f ohm", r.resistanceOhm) : std::string("infinite")) + ")\n";
}

// ---- JSON ----

std::string number(double value) {
    // JSON has no infinity or NaN, so both become null. The 17 significant digits below let a
    // reader recover the same double.
    if (!std::isfinite(value)) return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The value must already be JSON text, such as the result of number, quoted or flag; only the name
// is quoted here.
std::string field(const char* name, const std::string& value) { return quoted(name) + ":" + value; }
std::string flag(bool value) { return value ? "true" : "false"; }

std::string placed_json(const PlacedMarker& m, bool reflection) {
    std::string out = "{" + field("frequency_hz", number(m.frequencyHz)) + "," + field("read", flag(m.read));
    if (!m.read) return out + "," + field("missing", quoted(m.missing)) + "}";
    // Level and phase are common to both paths; what follows depends on the path, so a reader must
    // expect different keys for transmission and reflection.
    out += "," + field("db", number(m.db)) + "," + field("degrees", number(m.degrees));
    if (!reflection) return out + "," + field("group_delay_ns", number(m.groupDelayNs)) + "}";
    const ReflectionReadout& r = m.readout;
    // Infinite figures, such as the impedance of an open, arrive as null while read stays true.
    out += "," + field("return_loss_db", number(r.returnLossDb)) + "," + field("vswr", number(r.vswr)) + "," +
           field("resistance_ohm", number(r.resistanceOhm)) + "," + field("reactance_ohm", number(r.reactanceOhm)) +
           "," + field("impedance_ohm", number(m.impedanceMagnitudeOhm)) + "," +
           field("inductance_h", number(m.inductanceHenry)) + "," + field("capacitance_f", number(m.capacitanceFarad)) +
           "," + field("q", number(m.q));
    return out + "}";
}

std::string resonance_json(const Resonance& r) {
    std::string out = "{" + field("found", flag(r.found));
    if (!r.found) return out + "," + field("missing", quoted(r.missing)) + "}";
    return out + "," + field("frequency_hz", number(r.frequencyHz)) + "," +
           field("resistance_ohm", number(r.resistanceOhm)) + "}";
}

std::string filter_json(const FilterShape& f) {
    std::string out = "{" + field("found", flag(f.found));
    if (!f.found) return out + "," + field("missing", quoted(f.missing)) + "}";
    out += "," + field("peak_hz", number(f.peakHz)) + "," + field("peak_db", number(f.peakDb)) + "," +
           field("insertion_loss_db", number(f.insertionLossDb)) + "," + quoted("levels") + ":[";
    // The levels keep the order in which they were asked for, and one that was not found still
    // takes its place, with its reason instead of its edges.
    for (std::size_t i = 0; i < f.levels.size(); ++i) {
        const LevelBand& b = f.levels[i];
        out += (i ? ",{" : "{") + field("level_db", number(b.levelDb)) + "," + field("found", flag(b.found));
        if (b.found) {
            out += "," + field("low_hz", number(b.lowHz)) + "," + field("high_hz", number(b.highHz)) + "," +
                   field("bandwidth_hz", number(b.bandwidthHz)) + "," + field("centre_hz", number(b.centreHz));
        } else {
            out += "," + field("missing", quoted(b.missing));
        }
        out += "}";
    }
    // Ripple and shape factor have no reason text of their own: null stands for not found.
    out += "]," + field("ripple_db", f.rippleFound ? number(f.rippleDb) : "null") + "," +
           field("shape_factor_level_db", number(f.shapeFactorLevelDb)) + "," +
           field("shape_factor", f.shapeFactorFound ? number(f.shapeFactor) : "null");
    return out + "}";
}

std::string notch_json(const Notch& n) {
    std::string out = "{" + field("found", flag(n.found));
    if (!n.found) return out + "," + field("missing", quoted(n.missing)) + "}";
    // The shoulder level is not written, but is db plus depth_db. With bottom_out_of_range true,
    // db is the deepest value read rather than the true bottom.
    return out + "," + field("frequency_hz", number(n.frequencyHz)) + "," + field("db", number(n.db)) + "," +
           field("depth_db", number(n.depthDb)) + "," + field("bottom_out_of_range", flag(n.bottomOutOfRange)) + "," +
           field("low_hz", number(n.lowHz)) + "," +
           field("high_hz", number(n.highHz)) + "," + field("width_hz", number(n.widthHz)) + "}";
}

// Needs placed filled and deltaTo set beforehand. A deltaTo that names no placed marker is reset
// to 0 and leaves no deltas, which the writers rely on. Testing below 1 first keeps a negative
// number from turning into a huge unsigned one.
void add_deltas(MarkerReadouts* readouts) {
    if (readouts->deltaTo < 1 || static_cast<std::size_t>(readouts->deltaTo) > readouts->placed.size()) {
        readouts->deltaTo = 0;
        return;
    }
    const PlacedMarker& reference = readouts->placed[static_cast<std::size_t>(readouts->deltaTo - 1)];
    // The reference is compared with itself too, so deltas[i] always belongs to placed[i]. Only
    // deltas grows here, so the reference into placed stays valid.
    for (const PlacedMarker& marker : readouts->placed) readouts->deltas.push_back(marker_delta(marker, reference));
}

}  // namespace

MarkerReadouts transmission_readouts(const std::vector<double>& frequencyHz, const std::vector<double>& db,
                                     const std::vector<double>& degrees,
                                     const std::vector<double>& groupDelayNs, const MarkerRequest& request) {
    MarkerReadouts readouts;
    for (const double hz : request.atHz) {
        readouts.placed.push_back(transmission_marker(frequencyHz, db, degrees, groupDelayNs, hz));
    }
    readouts.deltaTo = request.deltaTo;
    add_deltas(&readouts);
    // The filter shape is worked out even when no levels were asked for; this flag decides whether
    // the writers show it. The notch does not depend on it.
    readouts.filterAsked = !request.levelsDb.empty();
    readouts.filter = find_filter_shape(frequencyHz, db, request.levelsDb);
    readouts.notch = find_notch(frequencyHz, db);
    return readouts;
}

// The reference impedance goes to both the markers and the resonance search, so their resistances
// are on the same footing.
MarkerReadouts reflection_readouts(const std::vector<double>& frequencyHz,
                                   const std::vector<std::complex<double>>& s11, const MarkerRequest& request,
                                   double referenceOhm) {
    MarkerReadouts readouts;
    readouts.reflection = true;
    for (const double hz : request.atHz) {
        readouts.placed.push_back(reflection_marker(frequencyHz, s11, hz, referenceOhm));
    }
    readouts.deltaTo = request.deltaTo;
    add_deltas(&readouts);
    readouts.resonances = find_resonances(frequencyHz, s11, referenceOhm);
    return readouts;
}

std::string describe_marker_readouts(const MarkerReadouts& readouts) {
    std::string text;
    if (readouts.reflection) {
        text += resonance_line("series resonance", readouts.resonances.series);
        text += resonance_line("parallel resonance", readouts.resonances.parallel);
    } else {
        if (readouts.filterAsked) text += filter_lines(readouts.filter);
        text += notch_line(readouts.notch);
    }
    for (std::size_t i = 0; i < readouts.placed.size(); ++i) {
        text += placed_line(i + 1, readouts.placed[i], readouts.reflection);
    }
    for (std::size_t i = 0; i < readouts.deltas.size(); ++i) {
        // The reference marker's difference from itself says nothing to a reader, so the text
        // skips it.
        if (static_cast<int>(i + 1) == readouts.deltaTo) continue;
        text += delta_line(i + 1, readouts.deltaTo, readouts.deltas[i]);
    }
    return text;
}

std::string marker_readouts_json(const MarkerReadouts& readouts) {
    std::string out = "{" + field("path", quoted(readouts.reflection ? "reflection" : "transmission")) + "," +
                      quoted("placed") + ":[";
    for (std::size_t i = 0; i < readouts.placed.size(); ++i) {
        out += (i ? "," : "") + placed_json(readouts.placed[i], readouts.reflection);
    }
    // Unlike the text, the JSON keeps the reference's own entry, so that deltas and placed can be
    // matched by index.
    out += "]," + field("delta_to", readouts.deltaTo > 0 ? std::to_string(readouts.deltaTo) : "null") + "," +
           quoted("deltas") + ":[";
    for (std::size_t i = 0; i < readouts.deltas.size(); ++i) {
        const MarkerDelta& d = readouts.deltas[i];
        // A difference that could not be taken keeps its keys with null values, so each entry has
        // the same shape.
        out += (i ? ",{" : "{") + field("read", flag(d.read)) + "," + field("hz", d.read ? number(d.hz) : "null") +
               "," + field("db", d.read ? number(d.db) : "null") + "," +
               field("degrees", d.read ? number(d.degrees) : "null") + "}";
    }
    out += "]";
    if (readouts.reflection) {
        out += "," + field("series_resonance", resonance_json(readouts.resonances.series)) + "," +
               field("parallel_resonance", resonance_json(readouts.resonances.parallel));
    } else {
        // A null filter means no levels were asked for; a search that failed gives an object with
        // found false instead.
        out += "," + field("filter", readouts.filterAsked ? filter_json(readouts.filter) : "null") + "," +
               field("notch", notch_json(readouts.notch));
    }
    return out + "}";
}

}  // namespace measure
