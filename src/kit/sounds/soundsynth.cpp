// Writes the program's two built-in sounds as PCM WAVE files:
//   soundsynth <folder>  ->  <folder>/GONG.wav, <folder>/FANFARE.wav
// The samples are computed, so every build gets the same bytes and the program
// carries no recorded audio.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

void put16(std::ofstream &out, uint16_t v)
{
    const char b[2] = {char(v & 0xff), char(v >> 8)};
    out.write(b, 2);
}

void put32(std::ofstream &out, uint32_t v)
{
    put16(out, uint16_t(v & 0xffff));
    put16(out, uint16_t(v >> 16));
}

// Scales the samples to the given peak and writes a mono PCM file of 8 or 16 bits.
bool writeWave(const std::string &path, std::vector<double> samples, int rate, int bits, double peak)
{
    double max = 0;
    for (double s : samples)
        max = std::max(max, std::fabs(s));
    const double scale = max > 0 ? peak / max : 0;
    const uint32_t bytesPerSample = uint32_t(bits / 8);
    const uint32_t dataSize = uint32_t(samples.size()) * bytesPerSample;

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write("RIFF", 4);
    put32(out, 36 + dataSize);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, uint32_t(rate));
    put32(out, uint32_t(rate) * bytesPerSample);
    put16(out, uint16_t(bytesPerSample));
    put16(out, uint16_t(bits));
    out.write("data", 4);
    put32(out, dataSize);
    for (double s : samples) {
        const double v = s * scale;
        if (bits == 8) {
            const char c = char(uint8_t(std::lround(128.0 + v * 127.0)));
            out.write(&c, 1);
        } else {
            put16(out, uint16_t(int16_t(std::lround(v * 32767.0))));
        }
    }
    return bool(out);
}

// A fade to silence over the last `seconds`, so the sound never ends with a click.
void fadeOut(std::vector<double> &samples, int rate, double seconds)
{
    const size_t n = size_t(seconds * rate);
    for (size_t i = 0; i < n && i < samples.size(); ++i) {
        const double t = double(i) / double(n); // 0 at the very end
        samples[samples.size() - 1 - i] *= t * t;
    }
}

// A struck metal plate: inharmonic partials, each decaying at its own slow rate.
std::vector<double> gong()
{
    const int rate = 8000;
    const size_t count = size_t(4.1 * rate);
    struct Partial { double ratio, amplitude, decay; };
    const Partial partials[] = {
        {1.00, 1.00, 0.55}, {1.47, 0.60, 0.75}, {2.09, 0.50, 0.95}, {2.56, 0.35, 1.20},
        {3.37, 0.25, 1.60}, {4.19, 0.18, 2.10}, {5.43, 0.10, 2.80},
    };
    const double base = 98.0;
    std::vector<double> s(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double attack = std::min(1.0, t / 0.008);
        double v = 0;
        for (const Partial &p : partials) {
            // A slight beating between two close modes gives the shimmer of a gong.
            const double f = base * p.ratio;
            v += p.amplitude * std::exp(-p.decay * t)
                * (std::sin(2 * Pi * f * t) + 0.3 * std::sin(2 * Pi * (f * 1.004) * t));
        }
        s[i] = v * attack;
    }
    fadeOut(s, rate, 0.6);
    return s;
}

// A brass-like rising triad C-E-G, then the upper C held with a slow vibrato.
std::vector<double> fanfare()
{
    const int rate = 22050;
    const size_t count = size_t(3.7 * rate);
    struct Note { double start, length, frequency; };
    const Note notes[] = {
        {0.00, 0.30, 523.25}, {0.30, 0.30, 659.26}, {0.60, 0.30, 783.99}, {0.90, 2.80, 1046.50},
    };
    std::vector<double> s(count, 0.0);
    for (const Note &note : notes) {
        const size_t first = size_t(note.start * rate);
        const size_t n = size_t(note.length * rate);
        double phase = 0;
        for (size_t i = 0; i < n && first + i < count; ++i) {
            const double t = double(i) / rate;
            const double held = note.length > 1.0 ? 1.0 : 0.0;
            const double vibrato = 1.0 + held * 0.004 * std::sin(2 * Pi * 5.5 * t) * std::min(1.0, t / 0.5);
            phase += 2 * Pi * note.frequency * vibrato / rate;
            // Brightness opens with the attack, as a brass player's lip does.
            const double bright = std::min(1.0, t / 0.06);
            double v = 0;
            for (int h = 1; h <= 8; ++h)
                v += std::pow(0.55 + 0.25 * bright, h - 1) / h * std::sin(h * phase);
            const double attack = std::min(1.0, t / 0.025);
            const double release = std::min(1.0, (note.length - t) / 0.03);
            s[first + i] += v * attack * release * (held ? 1.0 : 0.85);
        }
    }
    fadeOut(s, rate, 0.9);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundsynth <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = writeWave(folder + "/GONG.wav", gong(), 8000, 8, 0.9)
        && writeWave(folder + "/FANFARE.wav", fanfare(), 22050, 16, 0.8);
    if (!ok)
        std::fprintf(stderr, "soundsynth: cannot write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
