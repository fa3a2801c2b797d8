/*
 * Formats and parses numbers under one shared "C" locale object. Formatting goes through FormatC,
 * which switches the calling thread's locale for the length of the call, since vsnprintf takes no
 * locale; parsing hands the object straight to strtod_l and strtoll_l and leaves the thread's
 * locale alone.
 */
#include "core/Format.h"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace korvale {

namespace {

locale_t CLocale() {
    // Made once, at the first call, and kept for the life of the program; concurrent first calls
    // wait for it.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Switches the calling thread to the "C" locale for its lifetime.
class CLocaleScope {
  public:
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t previous_;
};

}  // namespace

std::string FormatC(const char* format, ...) {
    CLocaleScope scope;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    // n leaves out the closing null: 255 characters still fit in small, 256 need the second pass.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        // One character more for the null that vsnprintf writes, trimmed off again below.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, copy);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(copy);
    return out;
}

// Every not-a-number prints as NAN whatever its sign bit: the hardware's
// invalid operations (0/0, sqrt of a negative) give a negative one.
std::string FormatE7(double v) { return std::isnan(v) ? std::string("NAN") : FormatC("%.7E", v); }
std::string FormatF(double v) { return FormatC("%f", v); }
std::string FormatD(long v) { return FormatC("%ld", v); }

std::optional<double> ParseDoubleC(std::string_view text, std::size_t* consumed) {
    // A string_view need not end in a null, which strtod_l relies on to stop.
    std::string buffer(text);
    char* end = nullptr;
    double v = strtod_l(buffer.c_str(), &end, CLocale());
    if (end == buffer.c_str()) return std::nullopt;
    if (consumed) *consumed = static_cast<std::size_t>(end - buffer.c_str());
    return v;
}

std::optional<std::int64_t> ParseIntC(std::string_view text, std::size_t* consumed) {
    std::string buffer(text);
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose: "010" gives 8, "0x10" gives 16. Values beyond 64 bits come
    // back as the nearest limit.
    long long v = strtoll_l(buffer.c_str(), &end, 0, CLocale());
    if (end == buffer.c_str()) return std::nullopt;
    if (consumed) *consumed = static_cast<std::size_t>(end - buffer.c_str());
    return static_cast<std::int64_t>(v);
}

}  // namespace korvale
