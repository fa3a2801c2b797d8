#pragma once
// The calibration ImageJ writes into a TIFF's image description
// ("ImageJ=1.54f\nimages=64\nslices=64\nunit=micron\nspacing=2.5\n").
#include <optional>
#include <string>

namespace korvale {

struct ImageJDescription {
    bool present = false;           // the description is ImageJ's
    std::string unit;               // "micron", "\u00B5m", "pixel", ... (empty: none)
    std::optional<double> spacing;  // the z step, in `unit`
    long channels = 1, frames = 1, slices = 0;
    long images = 0;  // the number of images ImageJ wrote (0: not said)
};

// Reads the description's key=value lines; not ImageJ's: present is false.
ImageJDescription ParseImageJDescription(const std::string& text);

}  // namespace korvale
