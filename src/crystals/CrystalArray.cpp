/*
 * Keeps the crystals in xls and a second list, xList, of their indices sorted by x, so that a
 * search for neighbours can narrow to an x window before it looks at y and z. RebuildList derives
 * xList from xls, NearbyCount finds the window in it, and NearbyXls turns that window into crystal
 * indices. The removals change xls alone, so RebuildList has to run after them and before the next
 * search; VerifyList tells whether the entries still match.
 */
#include "crystals/CrystalArray.h"

#include <algorithm>
#include <cmath>

namespace korvale {

CrystalArray::CrystalArray(std::size_t capacity) {
    xls.reserve(capacity);
    xList.reserve(capacity);
}

CrystalArray::~CrystalArray() = default;

void CrystalArray::Clear() {
    xls.clear();
    xList.clear();
    statedVolume = 0;
}

// The source must be another array, because Clear empties this one before anything is read. Clear
// also zeroes statedVolume, so it has to come before InitXlArray, which sets it.
void CrystalArray::Copy(const CrystalArray& source) {
    Clear();
    InitXlArray(source);
    cylCentre = source.cylCentre;
    cylRadius = source.cylRadius;
    cylHeight = source.cylHeight;
    statedCount = source.statedCount;
    xList = source.xList;
    xls = source.xls;
}

void CrystalArray::InitXlArray(const CrystalArray& source) {
    sourcePath = source.sourcePath;
    sourceName = source.sourceName;
    description = source.description;
    statedVolume = source.statedVolume;
    boundsKind = source.boundsKind;
    boundsLow = source.boundsLow;
    boundsHigh = source.boundsHigh;
    growthType = source.growthType;
    // A fresh copy of the model, so neither array sees later changes to the other's.
    nuclProb = source.nuclProb ? std::make_unique<nuclProbType>(*source.nuclProb) : nullptr;
}

void CrystalArray::RemoveItem(std::size_t i) {
    if (i >= xls.size()) throw std::out_of_range("CrystalArray::RemoveItem");
    xls.erase(xls.begin() + static_cast<std::ptrdiff_t>(i));
}

// Compacts in one pass. The indices must rise strictly: {1, 3} on five crystals moves 2 and 4 into
// slots 1 and 2, but with {1, 1, 3} the second 1 never matches and 3 stays.
void CrystalArray::RemoveAt(const std::vector<std::size_t>& ascending) {
    std::size_t kept = 0, next = 0;
    for (std::size_t i = 0; i < xls.size(); ++i) {
        if (next < ascending.size() && ascending[next] == i) {
            ++next;
            continue;
        }
        if (kept != i) xls[kept] = xls[i];
        ++kept;
    }
    xls.resize(kept);
}

void CrystalArray::RebuildList() {
    xList.clear();
    xList.reserve(xls.size());
    for (std::size_t i = 0; i < xls.size(); ++i)
        xList.push_back({static_cast<std::int32_t>(i), xls[i].center.x});
    SortInternalList();
}

void CrystalArray::SortInternalList() {
    std::sort(xList.begin(), xList.end(), XListElement::CompareListElement);
}

bool CrystalArray::VerifyList() const {
    double prev = -3.4028234663852886e38;
    for (const XListElement& e : xList) {
        if (prev > e.x) return false;
        if (e.index < 0 || static_cast<std::size_t>(e.index) >= xls.size()) return false;
        // Exact comparison works because x is stored as a copy; a NaN fails here.
        if (e.x != xls[static_cast<std::size_t>(e.index)].center.x) return false;
        prev = e.x;
    }
    return true;
}

// From 30 elements on, the count includes the bracketing ones: for x values 0 to 39, x = 10.5 and
// w = 1 give first 9, last 12 and count 4, though only 10 and 11 lie inside.
int CrystalArray::NearbyCount(double x, double w, std::int32_t& first, std::int32_t& last) const {
    const std::int32_t n = static_cast<std::int32_t>(xList.size());
    const std::int32_t L = n - 1;
    const double lo = x - w, hi = x + w;
    auto X = [&](std::int32_t k) { return xList[static_cast<std::size_t>(k)].x; };

    if (n < 30) {
        first = last = -1;
        int count = 0;
        for (std::int32_t k = 0; k <= L; ++k) {
            if (lo <= X(k) && X(k) <= hi) {
                last = k;
                if (first == -1) first = k;
                ++count;
            }
        }
        return count;
    }

    // Interpolation guess on the sorted x values, then a short walk; the
    // window is bracketed by at most one element beyond each end.
    auto start = [&](double v) {
        double f = (v - X(0)) / (X(L) - X(0));
        if (f > 1) f = 1;
        double g = f * n - 1;
        // When all x values are equal, f can be 0/0; the NaN must not reach the integer cast.
        std::int32_t k = (std::isnan(g) || g < 0) ? 0 : static_cast<std::int32_t>(g);
        if (k > L) k = L;
        int s = v > X(k) ? 1 : (v < X(k) ? -1 : 0);
        while (k >= 0 && k <= L && s * v > s * X(k)) k += s;
        // The walk can step off either end, to -1 or n.
        return std::clamp(k, 0, L);
    };
    std::int32_t k = start(lo);
    while (k > 0 && X(k) >= lo) --k;
    first = k;
    k = start(hi);
    while (k <= n - 2 && X(k) <= hi) ++k;
    last = k;
    return static_cast<int>(last - first + 1);
}

std::vector<std::int32_t> CrystalArray::NearbyXls(const Point3DFloat& p, double w) const {
    std::int32_t first = -1, last = -1;
    int count = NearbyCount(p.x, w, first, last);
    std::vector<std::int32_t> out;
    if (count <= 0) {
        out.push_back(0);
        return out;
    }
    for (std::int32_t k = first; k <= last; ++k) {
        std::int32_t idx = xList[static_cast<std::size_t>(k)].index;
        const Crystal& c = xls[static_cast<std::size_t>(idx)];
        if (w > std::fabs(c.center.y - p.y) && w > std::fabs(c.center.z - p.z)) out.push_back(idx);
    }
    return out;
}

Point3DFloat CrystalArray::Average() const {
    Point3DFloat sum;
    for (const Crystal& c : xls) sum = sum + c.center;
    return sum / static_cast<double>(xls.size());
}

}  // namespace korvale
