#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Point3DFloat.h"
#include "core/PrefStruct.h"
#include "crystals/Crystal.h"
#include "crystals/DatasetKinds.h"
#include "crystals/PlacementTestOptions.h"

namespace korvale {

struct RunContext;
struct Stats;

// The crystals of one dataset, holes file or simulation, with the header data
// of their Integrate file and a list sorted by x for neighbour searches.
// Every operation that changes `xls` ends with RebuildList.
class CrystalArray {
  public:
    explicit CrystalArray(std::size_t capacity);
    ~CrystalArray();
    CrystalArray(const CrystalArray&) = delete;
    CrystalArray& operator=(const CrystalArray&) = delete;

    // The path of the file the crystals were read from (empty when they were
    // made in memory); the reports are named after it.
    std::string sourcePath;
    // The last component of the file's path, for messages (empty when the
    // crystals were not read from a file).
    std::string sourceName;
    std::int32_t growthType = kGrowthUnset;  // a GrowthType
    std::string description;
    std::int32_t statedCount = 0;
    double statedVolume = 0;
    std::int32_t boundsKind = kNoBounds;  // a BoundsKind
    Point3DFloat boundsLow, boundsHigh;
    Point3DFloat cylCentre;
    double cylRadius = 0, cylHeight = 0;
    std::unique_ptr<nuclProbType> nuclProb;
    std::vector<Crystal> xls;
    std::vector<XListElement> xList;

    std::size_t size() const { return xls.size(); }
    int GetCount() const { return static_cast<int>(xls.size()); }

    void Clear();
    void Copy(const CrystalArray& source);
    void InitXlArray(const CrystalArray& source);
    Crystal* GetItemPtr(std::size_t i) { return &xls.at(i); }
    const Crystal* GetItemPtr(std::size_t i) const { return &xls.at(i); }
    const nuclProbType* GetNuclProb() const { return nuclProb.get(); }
    void PushXl(const Crystal& xl) { xls.push_back(xl); }
    void RemoveItem(std::size_t i);
    // Removes every crystal for which remove(crystal) is true, keeping the
    // order of the others: the same array as RemoveItem on each in turn, in
    // one pass instead of one move of the tail per crystal removed.
    template <class Pred>
    void RemoveIf(Pred remove) {
        std::erase_if(xls, remove);
    }
    // Removes the crystals at `ascending` (indices in increasing order),
    // keeping the order of the others.
    void RemoveAt(const std::vector<std::size_t>& ascending);
    void RebuildList();
    void SortInternalList();
    bool VerifyList() const;
    int NearbyCount(double x, double w, std::int32_t& first, std::int32_t& last) const;
    std::vector<std::int32_t> NearbyXls(const Point3DFloat& p, double w) const;
    Point3DFloat Average() const;

    // Observability criteria and filter (crystals/ObservabilityFilter.cpp).
    void FindObservabilityValues(RunContext& ctx, double percent, double& a1, double& a2);
    void FilterForObservability(RunContext& ctx, double a1, double a2, int& crit1Rejects,
                                int& crit2Rejects);

    // Overlap rules (crystals/Impingement.cpp).
    // 0 accept, 1 criterion 1 fails, 2 criterion 2 fails, 3 too close or engulfed.
    int CrystalIntersects(const PlacementTestOptions& options, const Crystal& candidate,
                          bool placement, double F, double beta) const;
    double CorrectedCrystalVolume(const Crystal& xl);
};

}  // namespace korvale
