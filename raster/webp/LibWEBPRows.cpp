#include "raster/webp/LibWEBPRows.h"

#include "raster/webp/LibWEBP.h"

namespace Varno::Common::Startup {

namespace {
TModuleGuard LibWEBPGuard;
} // namespace

namespace Detail {

// The library lock is a static object, there before any code runs.
void StartLibWEBPRow() { LibWEBPGuard.EnterStartup(); }
void StopLibWEBPRow() {
    if (LibWEBPGuard.EnterShutdown()) Raster::DoneLIBWEBP();
}

} // namespace Detail

} // namespace Varno::Common::Startup
