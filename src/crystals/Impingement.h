#pragma once
#include <vector>

namespace korvale {

class CrystalArray;
struct PrefStruct;
struct RunContext;

// How closely the impingement correction matches the crystals' cut volumes
// to their actual ones: the largest and the mean relative deficit (as
// fractions) it accepts, taken from the settings' percentages.
struct ImpingementOptions {
    double maxError = 0;
    double meanError = 0;
};
ImpingementOptions ImpingementOptionsFrom(const PrefStruct& prefs);

// The radii (signs kept) and whole volumes of diffusion-grown crystals
// enlarged until each one's cut volume, cut by its enlarged neighbours, holds
// its actual volume; in the crystals' order (none for no crystals). The
// centres and actual volumes stay as they are.
struct ImpingementCorrection {
    std::vector<double> radius, extendedVolume;
};
ImpingementCorrection ImpingementCorrectionOf(RunContext& ctx, const ImpingementOptions& options,
                                              const CrystalArray& xls);
// Gives the crystals their corrected radii and whole volumes.
void StoreImpingementCorrection(const ImpingementCorrection& correction, CrystalArray& xls);

}  // namespace korvale
