#include "generator/com/MatrixArray.h"

#include <oleauto.h>

#include "foundation/core/Raise.h"
#include "generator/com/OleError.h"

namespace QRCodeGenerator::Com {

using Varno::Common::OleCheck;

void MatrixToVariant(const TModuleGrid& grid, VARIANT& result) {
    SAFEARRAYBOUND bounds[2];
    bounds[0].lLbound = 0;
    bounds[0].cElements = static_cast<ULONG>(grid.Rows);
    bounds[1].lLbound = 0;
    bounds[1].cElements = static_cast<ULONG>(grid.Columns);
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (array == nullptr) Raise(Varno::Common::EOutOfMemory("Out of memory"));

    // A safe array keeps its first dimension contiguous: element (i, j) lies at
    // i + j * Rows. Filling the data directly spares one bounds check per module.
    VARIANT* elements = nullptr;
    HRESULT status = SafeArrayAccessData(array, reinterpret_cast<void**>(&elements));
    if (FAILED(status)) {
        SafeArrayDestroy(array);
        OleCheck(status);
    }
    const size_t rows = static_cast<size_t>(grid.Rows);
    for (int32_t j = 0; j < grid.Columns; ++j) {
        VARIANT* column = elements + static_cast<size_t>(j) * rows;
        for (int32_t i = 0; i < grid.Rows; ++i) {
            V_VT(&column[i]) = VT_BOOL;
            V_BOOL(&column[i]) = grid.IsBlack(i, j) ? VARIANT_TRUE : VARIANT_FALSE;
        }
    }
    SafeArrayUnaccessData(array);

    V_VT(&result) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&result) = array;
}

} // namespace QRCodeGenerator::Com
