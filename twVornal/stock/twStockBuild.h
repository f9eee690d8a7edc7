#pragma once

// Building initial stocks and converting between fields; used by twStock only.

#include "stock/twStockField.h"

namespace Vornal::build {

// The box of the geometry in the workpiece frame; throws twStockError::BadGeometry for geometry
// without extent or with coordinates that are not finite.
twBox3 GeometryExtent(const twStockGeometry& geometry, const twRigidTransform& transform);

// Fills a dexel field (already laid out over the extent) with the geometry.
void FillDexel(twStockField& field, const twStockGeometry& geometry, const twRigidTransform& transform,
               std::vector<twStockWarning>* warnings);

// Fills a revolved field (laid out along the axis) with the geometry turned about the axis.
void FillRevolved(twStockField& field, const twStockGeometry& geometry, const twRigidTransform& transform,
                  std::vector<twStockWarning>* warnings);

// The axial range and largest radius of the geometry about the axis.
void RevolvedExtent(const twStockGeometry& geometry, const twRigidTransform& transform,
                    const twTurningAxis& axis, double& axialLo, double& axialHi, double& radius);

// The dexel field (several intervals per column) holding a revolved field's material.
void RevolvedToDexel(const twStockField& revolved, twStockField& dexel, std::uint64_t memoryLimit);

// How many columns (or slices) of that spacing a side needs: those whose centres lie on it. A side
// that is a whole number of spacings but for rounding gets exactly that many, and no column lies
// beyond the material, empty.
double CellsAcross(double side, double spacing);

// The column grid of that spacing over the box's extent in X and Y; throws twStockError::GridTooLarge
// when its columns would need more than the limit.
twGridInfo GridOver(const twBox3& box, double spacing, std::uint64_t memoryLimit);

// Throws twStockError::GridTooLarge when the columns would need more than the limit.
void CheckGridSize(double nx, double ny, double spacing, std::uint64_t memoryLimit);
std::uint64_t MemoryLimit(std::uint64_t requested);

} // namespace Vornal::build
