/*
 * Builds a run's identity from a start time and an entropy value, with NewRunIdentity supplying
 * the clock and random device, and hashes report bytes into a digest.
 */
#include "core/RunIdentity.h"

#include <ctime>
#include <random>

#include "core/Format.h"

namespace korvale {

RunIdentity MakeRunIdentity(std::chrono::system_clock::time_point now, std::uint32_t entropy) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    // gmtime_r fills the local tm, so concurrent calls share no static buffer.
    gmtime_r(&t, &utc);
    char compact[32], readable[32];
    std::strftime(compact, sizeof compact, "%Y%m%dT%H%M%SZ", &utc);
    std::strftime(readable, sizeof readable, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return {std::string(compact) + FormatC("-%08x", static_cast<unsigned>(entropy)), readable};
}

RunIdentity NewRunIdentity() {
    std::random_device device;
    return MakeRunIdentity(std::chrono::system_clock::now(), device());
}

std::string ContentDigest(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Empty input skips the loop and yields the starting value's own digits, cbf29ce484222325.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return FormatC("%016llx", static_cast<unsigned long long>(h));
}

}  // namespace korvale
