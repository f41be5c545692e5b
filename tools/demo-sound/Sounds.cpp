/*
 * Synthesises seven short mono sound effects and returns each as a named WAV image in memory. Each
 * effect gets its own fixed-length mixing buffer; tones and noise are added into it sample by
 * sample, and encoding comes last. The encoder scales by the loudest sample of that one effect, so
 * amplitudes only matter relative to the other layers of the same effect. The noise generator
 * starts from a fixed seed in each buffer, so its sequence repeats from run to run.
 */
#include "DemoSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2 * std::numbers::pi;

enum class TWave { Sine, Triangle, Square, Saw };

// A mono mix in floating point, turned into 16-bit samples at the end.
class TSynth {
public:
    // The length is fixed here: 0.8 s gives 17640 samples. Tone and Noise drop whatever would fall
    // past the end.
    explicit TSynth(double seconds) : FMix(static_cast<size_t>(seconds * kRate), 0.0) {}

    // A tone gliding from f0 to f1 Hz; a short attack, then an exponential decay (per second)
    // and a 10 ms release at its end so that nothing clicks.
    void Tone(double start, double length, double f0, double f1, TWave wave, double amplitude,
              double decay, double vibrato = 0) {
        // Phase is counted in cycles and accumulated, so the wave stays continuous while the
        // frequency changes.
        double phase = 0;
        const size_t first = static_cast<size_t>(start * kRate);
        const size_t count = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < count && first + i < FMix.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The glide is linear over the tone's own length. Vibrato is a fraction of the
            // frequency, swinging 11 times a second: 0.08 means 8 % up and down.
            const double f =
                (f0 + (f1 - f0) * t / length) * (1 + vibrato * std::sin(kTwoPi * 11 * t));
            phase += f / kRate;
            // Keeps only the fraction, so 1.03 becomes 0.03; the triangle, square and saw formulas
            // need a phase in 0..1.
            phase -= std::floor(phase);
            double v = 0;
            switch (wave) {
            case TWave::Sine:
                // The added octave can push the sum past 1, which is harmless because Wave
                // rescales the whole mix.
                v = std::sin(kTwoPi * phase) + 0.25 * std::sin(2 * kTwoPi * phase);
                break;
            case TWave::Triangle:
                // Runs from 1 at phase 0 down to -1 at 0.5 and back up.
                v = 4 * std::abs(phase - 0.5) - 1;
                break;
            case TWave::Square:
                v = phase < 0.5 ? 0.6 : -0.6;
                break;
            case TWave::Saw:
                v = 2 * phase - 1;
                break;
            }
            // Added, not assigned, so that overlapping layers mix.
            FMix[first + i] += v * amplitude * Envelope(t, length, decay);
        }
    }

    // Noise through a one-pole low-pass (smooth 0..1: higher is darker).
    void Noise(double start, double length, double amplitude, double smooth, double decay) {
        double low = 0;
        const size_t first = static_cast<size_t>(start * kRate);
        const size_t count = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < count && first + i < FMix.size(); ++i) {
            // Unsigned arithmetic wraps by design. The seed carries over between calls, so a
            // second burst on the same object differs from the first.
            FSeed = FSeed * 1103515245u + 12345u;
            // Drops the weak low byte of the generator and maps 0..65535 to -1..just under 1.
            const double white = static_cast<double>(FSeed >> 8 & 0xFFFF) / 32768.0 - 1;
            low = low * smooth + white * (1 - smooth);
            const double t = static_cast<double>(i) / kRate;
            // The division makes up for level lost in the filter: smooth 0.9 divides by 0.2. The
            // 0.1 keeps the divisor above zero at smooth 1.
            FMix[first + i] += low * amplitude * Envelope(t, length, decay) / (1 - smooth + 0.1);
        }
    }

    // Normalised to about 70 % of full scale, as a RIFF/WAVE file.
    std::vector<uint8_t> Wave() const {
        // Starts above zero so that a silent mix does not divide by zero.
        double peak = 1e-9;
        for (double v : FMix) {
            peak = std::max(peak, std::abs(v));
        }
        std::vector<uint8_t> data;
        for (double v : FMix) {
            // The loudest sample lands at 22937 or -22937.
            const int s = static_cast<int>(std::lround(v / peak * 0.7 * 32767));
            const auto u =
                static_cast<uint16_t>(static_cast<int16_t>(std::clamp(s, -32768, 32767)));
            data.push_back(static_cast<uint8_t>(u));
            data.push_back(static_cast<uint8_t>(u >> 8));
        }
        std::vector<uint8_t> file;
        auto text = [&](const char* four) {
            for (int i = 0; i < 4; ++i) {
                file.push_back(static_cast<uint8_t>(four[i]));
            }
        };
        auto le = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                file.push_back(static_cast<uint8_t>(v >> (8 * i)));
            }
        };
        text("RIFF");
        // The RIFF size leaves out its own first 8 bytes: 36 of the 44 header bytes, then the
        // samples.
        le(static_cast<uint32_t>(36 + data.size()), 4);
        text("WAVE");
        text("fmt ");
        le(16, 4);
        le(1, 2); // PCM
        le(1, 2); // mono
        le(kRate, 4);
        // Bytes per second, then bytes per sample frame, then bits per sample; all three must
        // change together with the sample format.
        le(kRate * 2, 4);
        le(2, 2);
        le(16, 2);
        text("data");
        le(static_cast<uint32_t>(data.size()), 4);
        file.insert(file.end(), data.begin(), data.end());
        return file;
    }

private:
    static double Envelope(double t, double length, double decay) {
        // The 3 ms attack spans about 66 samples and starts from zero.
        const double attack = std::min(1.0, t / 0.003);
        const double release = std::clamp((length - t) / 0.01, 0.0, 1.0);
        return attack * release * std::exp(-decay * t);
    }

    std::vector<double> FMix;
    uint32_t FSeed = 20240601;
};

} // namespace

std::vector<TNamedFile> SynthesiseSounds() {
    std::vector<TNamedFile> files;

    TSynth cursor(0.06);
    cursor.Tone(0, 0.06, 1480, 1480, TWave::Sine, 1, 50);
    files.push_back({"Cursor", cursor.Wave()});

    // A rising fourth, like a small bell.
    TSynth decision(0.32);
    decision.Tone(0, 0.1, 988, 988, TWave::Sine, 0.8, 20);
    decision.Tone(0.06, 0.26, 1319, 1319, TWave::Sine, 1, 12);
    // Three times 1319 Hz, faint and decaying faster than the note it colours.
    decision.Tone(0.06, 0.26, 3957, 3957, TWave::Sine, 0.1, 30);
    files.push_back({"Decision", decision.Wave()});

    // A falling fifth, softer.
    TSynth cancel(0.22);
    cancel.Tone(0, 0.08, 784, 784, TWave::Triangle, 0.9, 15);
    cancel.Tone(0.07, 0.15, 523, 523, TWave::Triangle, 1, 18);
    files.push_back({"Cancel", cancel.Wave()});

    // Two low squares beating against each other.
    TSynth buzzer(0.28);
    // Both glide down by 10 Hz, so they stay 8 Hz apart and beat at a steady rate.
    buzzer.Tone(0, 0.28, 140, 130, TWave::Square, 0.8, 2);
    buzzer.Tone(0, 0.28, 148, 138, TWave::Square, 0.8, 2);
    files.push_back({"Buzzer", buzzer.Wave()});

    // A bright arpeggio over a little shimmer.
    TSynth chest(0.8);
    const double arpeggio[] = {1047, 1319, 1568, 2093};
    for (int i = 0; i < 4; ++i) {
        // Notes start 70 ms apart and all ring until the buffer ends at 0.8 s.
        chest.Tone(0.07 * i, 0.8 - 0.07 * i, arpeggio[i], arpeggio[i], TWave::Sine, 0.7, 6);
    }
    chest.Noise(0.2, 0.5, 0.08, 0.05, 6);
    files.push_back({"Chest", chest.Wave()});

    // A creaking hinge, then the door knocking shut.
    TSynth door(0.62);
    door.Tone(0, 0.36, 96, 120, TWave::Saw, 0.35, 1, 0.08);
    // The thump and the noise start together, exactly where the creak ends.
    door.Tone(0.36, 0.26, 72, 52, TWave::Sine, 1, 14);
    door.Noise(0.36, 0.2, 0.7, 0.9, 25);
    files.push_back({"Door", door.Wave()});

    // A soft footfall: dark noise and a faint thump.
    TSynth step(0.07);
    step.Noise(0, 0.07, 1, 0.8, 60);
    step.Tone(0, 0.07, 130, 90, TWave::Sine, 0.4, 50);
    files.push_back({"Step", step.Wave()});
    return files;
}
