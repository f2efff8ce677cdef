#pragma once
// Start-up of the module QRCodeGenerator in the COM server: registers the
// class factory of co-class QRCodeCreator (multiple instances, apartment
// threading) with the server. Called once from the library's start-up table.

namespace QRCodeGenerator::Com {

void StartGeneratorModule();
void StopGeneratorModule() noexcept;

} // namespace QRCodeGenerator::Com
