#pragma once
// The identity every report of one dataset's run shares. A side file (the
// distance functions, the global tests, ...) records it together with the
// digest of the results file written in the same run, so that a reader can
// tell a side file of this run from one an earlier run left behind; the
// results file itself carries no stamp and keeps its bytes.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale {

struct RunIdentity {
    // "20270103T080655Z-5f3a9c1e": the start time (UTC) and 32 random bits,
    // unique for practical purposes, safe in file lines and names.
    std::string id;
    // The start time, "2027-01-03T08:06:55Z".
    std::string started;

    bool empty() const { return id.empty(); }
};

// An identity for a run starting at `now`, told apart from others started in
// the same second by `entropy`.
RunIdentity MakeRunIdentity(std::chrono::system_clock::time_point now, std::uint32_t entropy);
// An identity for a run starting now.
RunIdentity NewRunIdentity();

// The digest of a report's bytes (64-bit FNV-1a, as 16 lower-case hex
// digits): what a side file records of the results file it belongs to. It
// detects a different file, not a forged one.
std::string ContentDigest(std::string_view bytes);

}  // namespace korvale
