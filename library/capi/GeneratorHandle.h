#pragma once
// What a tessera_generator handle is, for the files of the C API.

#include "generator/QCodeGenerator.h"

struct tessera_generator {
    QRCodeGenerator::TQCodeGenerator Generator;
};
