// Our icon reader (LoadIconFromStream) over any bytes, placed after a few
// bytes of something else so that the entries' offsets must count from where
// the icon begins. A header it does not take is a kind 2 debug message and an
// empty raster; any other damage is EInvalidGraphic; a picture is upright
// panes of the raster's layout, with the opacity of the mask.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "diagnostics/DebugMessage.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/input/IconReader.h"
#include "raster/decoding/PictureLimits.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using Tessera::Fuzz::Require;
using Tessera::Fuzz::RequirePaneLayout;

namespace {

constexpr uint8_t kBefore[] = {'J', 'U', 'N', 'K', 0, 0, 1};

int32_t gRefusals = 0;

void CountMessage(int32_t kind, const std::u16string& title, const std::u16string& text) {
    if (kind == 2 && title.empty() && text == u"Icon loading error. Invalid stream format.") ++gRefusals;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        SetDecoderMemoryLimit(Tessera::Fuzz::kFuzzDecoderLimit);
        DebugTools::SetDebugMessageSink(&CountMessage);
        return true;
    }();
    (void)setUp;

    std::vector<uint8_t> bytes(kBefore, kBefore + sizeof kBefore);
    bytes.insert(bytes.end(), data, data + size);
    Streams::TCustomMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.Seek(sizeof kBefore, Streams::TSeekOrigin::soBeginning);

    gRefusals = 0;
    TRaster raster;
    try {
        LoadIconFromStream(raster, stream);
    } catch (const EInvalidGraphic& error) {
        Require(error.what()[0] != 0, "an error says what is wrong");
        Require(gRefusals == 0, "a refused header is not an error as well");
        return 0;
    }
    RequirePaneLayout(raster);
    if (gRefusals > 0)
        Require(!raster.HasImage(), "a refused header leaves the raster empty");
    else
        Require(raster.HasImage(), "an icon that is not refused gives a picture");
    return 0;
}
