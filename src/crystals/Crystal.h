#pragma once
#include <cstdint>

#include "core/Point3DFloat.h"

namespace korvale {

// One crystal: a sphere with the volumes and neighbour data the statistics
// attach to it. A value; arrays hold copies.
struct Crystal {
    Point3DFloat center;
    double r = 0;           // radius, cm; signed (negative radii are kept)
    double vact = 0;        // actual (cut) volume
    double vext = 0;        // extended volume
    double dist = 0;        // distance to the nearest valid neighbour or the border
    double vpoly = 0;       // reserved, always 0
    double edgeToEdge = 0;  // smallest gap to a neighbour or the border
    int near = 0;           // index of the nearest valid neighbour
    std::int16_t s = 0;     // sixth column of the Integrate file
    std::int32_t id = 0;    // seventh column of the Integrate file
};

// One element of the x-sorted position list.
struct XListElement {
    std::int32_t index = 0;
    double x = 0;
    static bool CompareListElement(const XListElement& a, const XListElement& b) {
        return a.x < b.x;
    }
};

// The nucleation-probability model along one axis.
struct nuclProb1D {
    std::int16_t halfWaves = 0;
    std::int16_t phase = 0;  // degrees
    double minProb = 0;
};

// The model for x, y and z in that order.
struct nuclProbType {
    nuclProb1D axis[3];
};

}  // namespace korvale
