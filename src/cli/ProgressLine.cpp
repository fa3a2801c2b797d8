/*
 * Builds the text of the progress line without printing it: a bar or a spinner, then the optional
 * time left and the status, cut by code points so that UTF-8 text stays whole.
 */
#include "cli/ProgressLine.h"

#include <algorithm>
#include <cmath>

namespace korvale {

namespace {

// Cuts a UTF-8 text to at most `width` code points, without splitting one.
std::string CutToWidth(const std::string& text, std::size_t width) {
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls where
        // the next character starts, so "aéb" at width 2 keeps all 3 bytes of "aé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (points == width) return text.substr(0, i);
        ++points;
    }
    return text;
}

}  // namespace

std::string ProgressLineText(const std::string& status, double fraction,
                             const std::string& timeLeft, int spinnerStep, int columns) {
    std::string head;
    // A NaN fails this test too and gets the spinner. Both numbers are truncated: 0.456 fills 9 of
    // 20 places and shows 45%. The padding keeps the percentage three digits wide, so the text
    // after it does not shift.
    if (fraction >= 0 && fraction <= 1) {
        constexpr int kBarWidth = 20;
        int filled = static_cast<int>(fraction * kBarWidth);
        int percent = static_cast<int>(fraction * 100);
        head = "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
               (percent < 10    ? "  "
                : percent < 100 ? " "
                                : "") +
               std::to_string(percent) + "%";
        if (!timeLeft.empty()) head.append("  ").append(timeLeft);
    } else {
        static const char kSpinner[] = {'|', '/', '-', '\\'};
        // The double remainder keeps the index in 0 to 3 for a negative step as well: -1 gives 3.
        head = std::string("[") + kSpinner[((spinnerStep % 4) + 4) % 4] + "]";
    }
    std::string line = status.empty() ? head : head + "  " + status;
    // One column stays free so the cursor never wraps to a new line.
    return CutToWidth(line, static_cast<std::size_t>(std::max(columns - 1, 10)));
}

}  // namespace korvale
