#pragma once
// 3-D label images: multi-page TIFF or BigTIFF stacks of unsigned 8-, 16- or
// 32-bit labels, read page by page through libtiff. Label 0 is background.
// Voxel (column i, row j, page k) spans [i, i+1) x [j, j+1) x [k, k+1) before
// scaling, so its centre is (i + 0.5, j + 0.5, k + 0.5); the image's box runs
// from 0 to its size along each axis.
#include <string>

#include "import/ImportedDataset.h"

namespace korvale {

// True for a name ending in .tif or .tiff (any case).
bool IsTiffPath(const std::string& path);

// One pass over the stack's pages, shared out over the threads (each holds a
// page and its own per-label sums): each label's voxel count and centroid,
// the radius of the sphere of its volume. The voxel size is the options' or
// the ImageJ calibration's. Throws ImportError naming the file (and the
// page) for a stack that is not an unsigned single-channel label image,
// pages of different sizes, damaged or truncated data, unknown units, or a
// label that does not fit the Integrate file's 32-bit crystal ids.
ImportedDataset ImportLabelImage(const std::string& path, const ImportOptions& options);

}  // namespace korvale
