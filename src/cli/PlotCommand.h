#pragma once
// `korvale plot RESULTS.Korvale --out FILE.png|svg|pdf [--curves L,PCF,...]
// [--size WxH]`: the correlation curves drawn offscreen, one panel each.
#include <string>

#include "cli/Terminal.h"

namespace CLI {
class App;
}

namespace korvale {

struct PlotRequest {
    std::string results;  // the results file
    std::string out;      // FILE.png, FILE.svg or FILE.pdf
    std::string curves;   // "L,PCF"; empty: all eight
    std::string size;     // "WxH" in pixels; empty: by the number of panels
};

// Declares the command and its options on the program's parser.
CLI::App* AddPlotCommand(CLI::App& app, PlotRequest& request);
// Runs it; returns the exit status (ExitStatus.h). Starts the Qt GUI
// machinery on the offscreen platform, and only here, so that no other
// command needs a display.
int PlotResults(const PlotRequest& request, const Terminal& terminal);

}  // namespace korvale
