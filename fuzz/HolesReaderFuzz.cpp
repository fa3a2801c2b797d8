// The holes reader on arbitrary bytes: read them or end with a MessageError,
// and answer the holes' questions for what was read.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzInput.h"
#include "core/RunContext.h"
#include "engine/Errors.h"
#include "engine/SettingsTable.h"
#include "engine/SilentHost.h"
#include "geometry/HoleSet.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    static const PrefStruct prefs = DefaultPrefs();
    fuzz::MemoryFile file(data, size);
    SilentHost host;
    RunContext context(&host, prefs);
    stringFile input(false, file.path());
    try {
        const std::unique_ptr<HoleSet> holes = ReadHoleSet(context, 100, input);
        const Point3DFloat origin(0, 0, 0);
        (void)holes->PointInHole(origin);
        (void)holes->NearestHoleDist(origin);
    } catch (const MessageError&) {
    }
    return 0;
}
