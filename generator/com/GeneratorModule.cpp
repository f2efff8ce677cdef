#include "generator/com/GeneratorModule.h"

#include <memory>

#include "generator/com/AutoObjectFactory.h"
#include "generator/com/ComServer.h"
#include "generator/com/QRCodeCreator.h"
#include "generator/typelib/Tessera_TLB.h"

namespace QRCodeGenerator::Com {

void StartGeneratorModule() {
    TComServer::Instance().AddFactory(std::make_unique<TAutoObjectFactory>(
        Tessera_TLB::CLSID_QRCodeCreator, TThreadingModel::tmApartment, &TQRCodeCreator::Create));
}

// The server frees its factories itself when the library unloads.
void StopGeneratorModule() noexcept {}

} // namespace QRCodeGenerator::Com
