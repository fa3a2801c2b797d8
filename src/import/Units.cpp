/*
 * Reads unit names and voxel sizes and writes them back as short text. Every length unit is
 * reduced to a factor to centimetres, and ShortUnitName finds the short name from that factor, so
 * all spellings share one list. ParseVoxelSize accepts one edge or three, and VoxelSizeText prints
 * them in the same compact way.
 */
#include "import/Units.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "core/Format.h"

namespace korvale {

namespace {

std::string Lower(std::string_view text) {
    std::string out;
    for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The name without surrounding white space and a trailing power ("^3", "3",
// "²", "³").
std::string BareName(std::string_view name) {
    std::string s = Lower(name);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
    s = s.substr(start);
    // The longer forms come first: taking "3" off "um^3" first would leave "um^", which is no
    // unit.
    for (const char* power : {"^3", "^2", "\xC2\xB3", "\xC2\xB2", "3", "2"}) {
        const std::string p = power;
        // Something must be left in front of the power, so a bare "3" stays. One power at most is
        // removed.
        if (s.size() > p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0) {
            s.resize(s.size() - p.size());
            break;
        }
    }
    return s;
}

}  // namespace

std::optional<double> CentimetresPerUnit(std::string_view name) {
    const std::string s = BareName(name);
    // "µ" as the micro sign (U+00B5) or Greek mu (U+03BC), and ImageJ's
    // escaped "\u00B5".
    if (s == "um" || s == "\xC2\xB5m" || s == "\xCE\xBCm" || s == "\\u00b5m" || s == "micron" ||
        s == "microns" || s == "micrometer" || s == "micrometers" || s == "micrometre" ||
        s == "micrometres")
        return 1e-4;
    if (s == "nm" || s == "nanometer" || s == "nanometers" || s == "nanometre" || s == "nanometres")
        return 1e-7;
    if (s == "mm" || s == "millimeter" || s == "millimeters" || s == "millimetre" ||
        s == "millimetres")
        return 0.1;
    if (s == "cm" || s == "centimeter" || s == "centimeters" || s == "centimetre" ||
        s == "centimetres")
        return 1.0;
    if (s == "m" || s == "meter" || s == "meters" || s == "metre" || s == "metres") return 100.0;
    return std::nullopt;
}

std::string ShortUnitName(std::string_view name) {
    // An unknown name is returned unchanged.
    const std::optional<double> cm = CentimetresPerUnit(name);
    if (!cm) return std::string(name);
    // Exact comparison works because the factors come from the same literals in
    // CentimetresPerUnit.
    if (*cm == 1e-4) return "um";
    if (*cm == 1e-7) return "nm";
    if (*cm == 0.1) return "mm";
    if (*cm == 1.0) return "cm";
    return "m";
}

VoxelSize ParseVoxelSize(const std::string& text) {
    VoxelSize size{};
    std::size_t start = 0;
    int count = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Checked before parsing, so a fourth part is refused whatever it holds.
        if (count == 3)
            throw std::invalid_argument("expected one size or three (SX,SY,SZ), got more");
        std::size_t used = 0;
        const std::optional<double> v = ParseDoubleC(part, &used);
        // White space after a number is allowed, as in "0.5 ,0.5 ,1".
        std::size_t rest = used;
        while (rest < part.size() && std::isspace(static_cast<unsigned char>(part[rest]))) ++rest;
        if (!v || rest != part.size())
            throw std::invalid_argument("\"" + part + "\" is not a number");
        if (!std::isfinite(*v) || *v <= 0)
            throw std::invalid_argument("\"" + part + "\" is not a positive size");
        size[static_cast<std::size_t>(count++)] = *v;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // One number means equal edges: "0.5" becomes 0.5, 0.5, 0.5. Two are refused, since the third
    // edge cannot be inferred.
    if (count == 1) size[1] = size[2] = size[0];
    if (count == 2) throw std::invalid_argument("expected one size or three (SX,SY,SZ), got two");
    return size;
}

// The fewest significant digits that read back as the same double: 0.325 fails with one and two
// digits and is written with three. Seventeen are enough for any finite double.
std::string ShortestDecimal(double v) {
    for (int digits = 1; digits <= 17; ++digits) {
        std::string s = FormatC("%.*g", digits, v);
        if (ParseDoubleC(s).value_or(v + 1) == v) return s;
    }
    return FormatC("%.17g", v);
}

// Equal edges are written once, so 0.5, 0.5, 0.5 gives "0.5" and 0.5, 0.5, 1 gives "0.5 x 0.5 x
// 1".
std::string VoxelSizeText(const VoxelSize& size) {
    if (size[0] == size[1] && size[1] == size[2]) return ShortestDecimal(size[0]);
    return ShortestDecimal(size[0]) + " x " + ShortestDecimal(size[1]) + " x " +
           ShortestDecimal(size[2]);
}

}  // namespace korvale
