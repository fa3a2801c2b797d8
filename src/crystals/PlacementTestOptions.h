#pragma once

namespace korvale {

struct PrefStruct;

// What the placement test of a simulated crystal reads of the settings,
// made once from them.
struct PlacementTestOptions {
    bool diffusionSpacing = false;     // the diffusion-controlled spacing rule
    bool observabilityFilter = false;  // the two observability criteria apply
    double crit1Factor = 0;
    double crit2Factor = 0;
};
PlacementTestOptions PlacementTestOptionsFrom(const PrefStruct& prefs);

}  // namespace korvale
