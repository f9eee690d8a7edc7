#pragma once

#include "stock/twStock.h"

#include <string>

namespace Vornal {

struct twStlExportOptions {
    // Where to write: the name's bytes (misc::PathToBytes). The file appears complete or not at
    // all: it is written beside the target under a temporary name and renamed at the end.
    std::string path;
    // How far the simplified surface may stray from the stock's, in millimetres; 0 or less keeps
    // every triangle.
    double maxError = 0.01;
    // From the workpiece frame to the frame written (the workpiece's place in the world).
    twRigidTransform toWorld;
    // Text instead of binary STL.
    bool ascii = false;
};

// Writes the stock's closed surface as STL (millimetres, the frame written). The unsimplified
// surface goes tile by tile, never whole in memory; simplifying works on the whole and lets it go
// once written. Throws twStockError::ExportFailed naming the file when it cannot be written; the
// old file, if any, is then left as it was.
void ExportStl(const twStock& stock, const twStlExportOptions& options);

} // namespace Vornal
