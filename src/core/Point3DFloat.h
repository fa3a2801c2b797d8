#pragma once
#include <cmath>

#include "core/Errors.h"

namespace korvale {

// A three-vector of doubles: a position, a difference, a normal or an extent.
struct Point3DFloat {
    // Thrown by Angle when the cosine is far outside [-1, 1] (degenerate or
    // not-finite coordinates); it ends the dataset file with its message.
    struct TrigErr : MessageError {
        TrigErr()
            : MessageError(
                  "An angle between two directions could not be computed: their cosine lies far "
                  "outside -1 to 1.  The dataset probably holds coordinates that are not finite "
                  "numbers.") {}
    };

    double x = 0, y = 0, z = 0;

    constexpr Point3DFloat() = default;
    constexpr Point3DFloat(double px, double py, double pz) : x(px), y(py), z(pz) {}

    constexpr Point3DFloat operator-(const Point3DFloat& b) const {
        return {x - b.x, y - b.y, z - b.z};
    }
    constexpr Point3DFloat operator+(const Point3DFloat& b) const {
        return {x + b.x, y + b.y, z + b.z};
    }
    constexpr Point3DFloat operator-() const { return {-x, -y, -z}; }
    // Cross product.
    constexpr Point3DFloat operator%(const Point3DFloat& b) const {
        return {y * b.z - b.y * z, z * b.x - b.z * x, x * b.y - b.x * y};
    }
    constexpr Point3DFloat operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr Point3DFloat operator/(double s) const { return {x / s, y / s, z / s}; }
    Point3DFloat& operator/=(double s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    double Distance(const Point3DFloat& b) const {
        double dx = b.x - x, dy = b.y - y, dz = b.z - z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    Point3DFloat Unit() const { return *this / std::sqrt(x * x + y * y + z * z); }
    // The angle between the two vectors in [0, pi]; cosines up to 10 % out of
    // range are clamped (rounding), beyond that TrigErr.
    double Angle(const Point3DFloat& b) const {
        double c = (x * b.x + y * b.y + z * b.z) / std::sqrt(x * x + y * y + z * z) /
                   std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
        if (c < -1.1 || c > 1.1) throw TrigErr{};
        if (c <= -1) return 3.141592653589793;
        if (c >= 1) return 0;
        return std::acos(c);
    }
    // Exactly Angle(b) > limit (TrigErr included), for the point tests of
    // facet sets, which make it millions of times: the arc cosine decreases
    // with a slope of at least 1 in size, so a cosine more than kBand below
    // cos(limit) certainly gives a larger angle and one more than kBand above
    // a smaller one. Only cosines inside the band (and NaN) take the exact
    // path. cosLimit is std::cos(limit), computed once by the caller.
    bool AngleExceeds(const Point3DFloat& b, double limit, double cosLimit) const {
        constexpr double kBand = 1e-9;
        if (limit > 0 && limit < 3.141592653589793) {
            double c = (x * b.x + y * b.y + z * b.z) / std::sqrt(x * x + y * y + z * z) /
                       std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
            if (c < -1.1 || c > 1.1) throw TrigErr{};
            if (c < cosLimit - kBand) return true;
            if (c > cosLimit + kBand) return false;
        }
        return Angle(b) > limit;
    }
};

// The coordinate of p along an axis (0 x, 1 y, 2 z).
inline double& Coord(Point3DFloat& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
inline double Coord(const Point3DFloat& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

}  // namespace korvale
