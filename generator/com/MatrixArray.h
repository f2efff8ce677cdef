#pragma once
// The module grid as automation sees it: a two-dimensional SAFEARRAY of VARIANTs
// holding VT_BOOL, first dimension the rows (UBound(m, 1)), second the columns.

#include <oaidl.h>

#include "generator/QCodeGenerator.h"

namespace QRCodeGenerator::Com {

// result := VT_ARRAY | VT_VARIANT over a new Rows x Columns array (both bounds
// from 0); element (i, j) is VARIANT_TRUE for a dark module. result must be
// empty (VT_EMPTY) on entry; it stays so when the array cannot be made.
void MatrixToVariant(const TModuleGrid& grid, VARIANT& result);

} // namespace QRCodeGenerator::Com
