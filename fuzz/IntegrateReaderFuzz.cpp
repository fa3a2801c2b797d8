// The Integrate reader on arbitrary bytes, as a dataset: it must read them or
// end with a MessageError, never crash, hang or raise anything else.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "core/RunContext.h"
#include "engine/Errors.h"
#include "engine/SettingsTable.h"
#include "engine/SilentHost.h"
#include "geometry/BoundingBox.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    static const PrefStruct prefs = [] {
        PrefStruct p = DefaultPrefs();
        p.matchPDF = true;  // also read the nucleation model of a "pdf" description
        return p;
    }();
    fuzz::MemoryFile file(data, size);
    SilentHost host;
    RunContext context(&host, prefs);
    stringFile input(false, file.path());
    try {
        BoundingBox region = ReadRegion(context, input);
    } catch (const MessageError&) {
    }
    return 0;
}
