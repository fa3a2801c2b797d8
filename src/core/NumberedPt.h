#pragma once
#include <cstdint>

#include "core/Point3DFloat.h"

namespace korvale {

// A hull vertex: a position with the index of the crystal whose centre it is
// (-1 for a bare position). Identity is the number, not the position.
struct NumberedPt {
    Point3DFloat point;
    int number = 0;
    bool faceted = false;

    NumberedPt() = default;
    NumberedPt(const Point3DFloat& p, int n) : point(p), number(n) {}

    bool operator==(const NumberedPt& q) const { return number == q.number; }
    NumberedPt& operator=(const NumberedPt& q) = default;
    NumberedPt& operator=(const Point3DFloat& v) {
        point = v;
        number = -1;
        return *this;
    }
};

}  // namespace korvale
