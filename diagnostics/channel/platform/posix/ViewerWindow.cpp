#include "diagnostics/channel/ChannelPlatform.h"

// No windows here: a viewer is reached through the shared buffer only.
namespace Varno::Common::DebugTools::Platform {

bool ViewerWindowAlive(TWindowHandle) noexcept { return false; }

TWindowHandle FindViewerWindow() noexcept { return 0; }

bool SendRecordToWindow(TWindowHandle, const uint8_t*, uint32_t) noexcept { return false; }

} // namespace Varno::Common::DebugTools::Platform
