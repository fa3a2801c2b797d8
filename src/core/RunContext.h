#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CancelToken.h"
#include "core/Host.h"
#include "core/PrefStruct.h"
#include "core/Rand48.h"
#include "core/Reporter.h"
#include "core/RunIdentity.h"
#include "core/ScratchShelf.h"

namespace korvale {

class WorkerPool;

// What every stage of a run needs besides its data: the settings, the
// random generators, the reporter and the threads it may use. It is passed
// explicitly; a function that takes it (or one of its generators) may draw,
// one that does not, cannot.
struct RunContext {
    // `token`: the cancel token of the run this work belongs to (a fresh one
    // by default).
    RunContext(Host* host, const PrefStruct& settings, CancelToken token = {})
        : prefs(settings), cancel(std::move(token)), reporter(host, settings.verbose, cancel) {
        CaptureHostTexts();
    }
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    const PrefStruct& prefs;
    // Cancelled from any thread, it ends the run at its next stop check.
    CancelToken cancel;
    // Everything shown to the user or asked of them goes through here.
    Reporter reporter;

    // The program's version and every setting's key and text as the host
    // states them, taken once when a run starts, so that the report writers
    // ask the host nothing.
    std::string versionText;
    std::vector<std::pair<std::string, std::string>> settingTexts;
    void CaptureHostTexts() {
        Host* host = reporter.HostOrNone();
        versionText = host ? host->versionText() : std::string();
        settingTexts = host ? host->settingTexts() : decltype(settingTexts){};
    }

    // Every random draw of a dataset (RandomDbl and friends take this one).
    Rand48 rng;
    // The generator of ShuffleArray, kept apart so shuffles do not shift the
    // main sequence; reseeded with `seed` at the start of each file as well.
    Rand48 shuffleRng;

    // Use the plain all-pairs scans instead of the spatial index (the slow
    // reference the indexed searches are checked against; same results).
    bool straightforward = false;
    // Threads the indexed searches of one dataset may use (results do not
    // depend on it), and the helpers kept for them (engine/ParallelFor.h).
    unsigned threads = 1;
    std::shared_ptr<WorkerPool> workers;
    // Crystals whose correlation pairs are held at once (the pair lists'
    // memory grows with it, not with the dataset; results do not depend on it).
    std::size_t pairBlock = 8192;
    // A region drawn around the data (a convex hull, a primitive fitted
    // around the centres) has crystals on its boundary by construction: the
    // simulations keep them where they are and place only the others (a
    // random sample's distribution given that region), and a hull keeps the
    // centres that lie on its boundary. False: every crystal is placed at
    // random and a hull's point test alone decides, as earlier versions did.
    bool keepBoundaryCrystals = true;
    // The working storage the stages keep between calls on this context's
    // thread (an envelope task borrows a kept one).
    std::shared_ptr<ScratchShelf> scratch = std::make_shared<ScratchShelf>();
    // The identity shared by the reports of the dataset being analysed (set
    // when its file starts; see core/RunIdentity.h).
    RunIdentity run;

    // Reseeds both generators with `seed`.
    void ReseedGenerators() {
        rng.Seed(prefs.seed);
        shuffleRng.Seed(prefs.seed);
    }
};

}  // namespace korvale
