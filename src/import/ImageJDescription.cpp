/*
 * Fills the calibration fields from the key=value lines of a description. Text that does not begin
 * with "ImageJ=" returns at once with every field at its default.
 */
#include "import/ImageJDescription.h"

#include <cmath>
#include <sstream>

#include "core/Format.h"

namespace korvale {

ImageJDescription ParseImageJDescription(const std::string& text) {
    ImageJDescription d;
    if (text.rfind("ImageJ=", 0) != 0) return d;
    d.present = true;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // The split is at the first equals sign, so a value may hold further ones.
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        // A count that does not parse or is not positive leaves the field alone: "frames=0" keeps
        // frames at 1. If a key repeats, its last valid value wins.
        auto integer = [&](long& field) {
            if (std::optional<std::int64_t> v = ParseIntC(value); v && *v > 0)
                field = static_cast<long>(*v);
        };
        if (key == "unit") {
            d.unit = value;
        } else if (key == "spacing") {
            std::optional<double> v = ParseDoubleC(value);
            if (v && std::isfinite(*v) && *v > 0) d.spacing = *v;
        } else if (key == "channels") {
            integer(d.channels);
        } else if (key == "frames") {
            integer(d.frames);
        } else if (key == "slices") {
            integer(d.slices);
        } else if (key == "images") {
            integer(d.images);
        }
    }
    return d;
}

}  // namespace korvale
