// Writes the completion sound: a short four-chord progression (C F G C) as a
// 16-bit mono PCM WAV file. Synthesised here so the sound is ours and the
// build needs nothing beyond the compiler.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.141592653589793;
constexpr double kChordSeconds = 0.24;
constexpr double kLastChordSeconds = 0.6;

double Frequency(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

void PutLE(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const std::vector<std::vector<int>> chords = {
        {60, 64, 67}, {60, 65, 69}, {59, 62, 67}, {60, 64, 67, 72}};

    std::vector<double> mix;
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const bool last = c + 1 == chords.size();
        const int length = static_cast<int>((last ? kLastChordSeconds : kChordSeconds) * kRate);
        const double decay = last ? 4.0 : 9.0;
        for (int i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // A 6 ms attack avoids clicks; the exponential decay sounds bell-like.
            const double envelope = std::min(1.0, t / 0.006) * std::exp(-decay * t);
            double sample = 0;
            for (int note : chords[c]) {
                const double f = Frequency(note);
                sample += std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t);
            }
            mix.push_back(envelope * sample / (1.3 * static_cast<double>(chords[c].size())));
        }
    }

    std::ofstream out(argv[1], std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(mix.size() * 2);
    out.write("RIFF", 4);
    PutLE(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    PutLE(out, 16, 4);         // format chunk size
    PutLE(out, 1, 2);          // PCM
    PutLE(out, 1, 2);          // mono
    PutLE(out, kRate, 4);      // sample rate
    PutLE(out, kRate * 2, 4);  // byte rate
    PutLE(out, 2, 2);          // block align
    PutLE(out, 16, 2);         // bits per sample
    out.write("data", 4);
    PutLE(out, dataBytes, 4);
    for (double s : mix) {
        const auto v = static_cast<std::int16_t>(std::lround(0.6 * 32767 * s));
        PutLE(out, static_cast<std::uint16_t>(v), 2);
    }
    return out ? 0 : 1;
}
