#include "audio/FluidSynthOut.h"

#include "audio/AudioErrors.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fluidsynth.h>
#include <mutex>
#include <vector>

namespace {

struct TSettingsDeleter {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct TSynthDeleter {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};

// FluidSynth prints its own warnings and errors to the console; the output reports a missing
// soundfont itself, in one line.
void QuietFluidSynthLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
    });
}

// FluidSynth may be built with OpenMP, and then opens parallel regions while it loads and
// renders, with a team of one thread per core by default. Waking that team every block costs
// more than the block and leaves idle threads spinning on every core, so each thread that
// calls FluidSynth asks for teams of one. The setting belongs to the calling thread; OpenMP is
// looked up at run time because it is FluidSynth's dependency, not ours.
void UseOneOpenMpThread() {
    using TSetNumThreads = void (*)(int);
    static const auto setNumThreads =
        reinterpret_cast<TSetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    thread_local bool done = false;
    if (!done) {
        done = true;
        if (setNumThreads != nullptr) {
            setNumThreads(1);
        }
    }
}

// The synthesizer runs at half the output rate, where its voices cost half as much; the
// General MIDI set's samples carry little above a quarter of the output rate anyway. Each
// synthesized frame becomes two output frames: itself and the half-way point of an 8-tap
// windowed-sinc half-band filter.
constexpr int kSynthRate = kAudioRate / 2;
constexpr int kHalfTaps = 4;
constexpr float kHalfBand[kHalfTaps] = {0.61887742f, -0.16601136f, 0.05976409f, -0.01263015f};

class TUpsampler {
public:
    // Writes frames output frames, pulling synthesized frames from render as needed.
    template <class TRender> void Produce(float* out, size_t frames, TRender render) {
        size_t done = 0;
        if (FHasPending && frames > 0) {
            out[0] = FPending[0];
            out[1] = FPending[1];
            FHasPending = false;
            done = 1;
        }
        while (done < frames) {
            const size_t wanted = std::min<size_t>((frames - done + 1) / 2, kChunk);
            render(FIn.data() + 2 * kHistory, wanted);
            for (size_t j = 0; j < wanted; ++j) {
                // The centre lies kHalfTaps frames behind the newest, so the filter's far end
                // exists; the output is that many frames late.
                const float* m = FIn.data() + 2 * (kHistory + j - kHalfTaps);
                float pair[4];
                for (int c = 0; c < 2; ++c) {
                    float mid = 0.0f;
                    for (int k = 0; k < kHalfTaps; ++k) {
                        mid += kHalfBand[k] * (m[c - 2 * k] + m[c + 2 * (k + 1)]);
                    }
                    pair[c] = m[c];
                    pair[2 + c] = mid;
                }
                const size_t take = std::min<size_t>(2, frames - done);
                std::copy_n(pair, 2 * take, out + 2 * done);
                done += take;
                if (take == 1) {
                    FPending[0] = pair[2];
                    FPending[1] = pair[3];
                    FHasPending = true;
                }
            }
            std::copy_n(FIn.data() + 2 * wanted, 2 * kHistory, FIn.data());
        }
    }

private:
    static constexpr size_t kChunk = 256;
    static constexpr size_t kHistory = 2 * kHalfTaps - 1;
    std::array<float, 2 * (kHistory + kChunk)> FIn{};
    float FPending[2] = {};
    bool FHasPending = false;
};

} // namespace

struct TFluidSynthOut::TImpl {
    std::unique_ptr<fluid_settings_t, TSettingsDeleter> Settings;
    std::unique_ptr<fluid_synth_t, TSynthDeleter> Synth;
    TUpsampler Upsampler;
};

std::string ChooseSoundFont(const std::string& explicitPath) {
    if (!explicitPath.empty()) {
        return explicitPath;
    }
    if (const char* env = std::getenv("ORV_SOUNDFONT"); env != nullptr && *env != '\0') {
        return env;
    }
    return kDefaultSoundFont;
}

TFluidSynthOut::TFluidSynthOut(const std::string& soundFont) : FImpl(std::make_unique<TImpl>()) {
    QuietFluidSynthLog();
    UseOneOpenMpThread();
    FImpl->Settings.reset(new_fluid_settings());
    if (!FImpl->Settings) {
        throw EMidiError("cannot create the synthesizer settings");
    }
    fluid_settings_t* settings = FImpl->Settings.get();
    fluid_settings_setnum(settings, "synth.sample-rate", static_cast<double>(kSynthRate));
    // The sequencer serialises every call, so FluidSynth's own locking is not needed.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    // General MIDI pieces keep many voices in their release tails; past 32 (General MIDI asks
    // for 24) the quietest are taken over, which keeps a dense piece well inside the time the
    // device allows: the voices are most of the synthesizer's cost.
    fluid_settings_setint(settings, "synth.polyphony", 32);
    // Chorus is silent unless a piece asks for it (General MIDI starts every channel with no
    // chorus), yet runs on every frame; reverb, which pieces get by default, stays.
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    FImpl->Synth.reset(new_fluid_synth(settings));
    if (!FImpl->Synth) {
        throw EMidiError("cannot create the synthesizer");
    }
    // Linear interpolation costs a sixth less than FluidSynth's default fourth order and is
    // hard to tell apart on a General MIDI set.
    fluid_synth_set_interp_method(FImpl->Synth.get(), -1, FLUID_INTERP_LINEAR);
    std::error_code error;
    if (std::filesystem::is_regular_file(soundFont, error) &&
        fluid_synth_sfload(FImpl->Synth.get(), soundFont.c_str(), 1) != FLUID_FAILED) {
        FHasSoundFont = true;
    } else {
        std::fprintf(stderr, "orv: no usable MIDI soundfont at %s; MIDI music is silent\n",
                     soundFont.c_str());
    }
}

TFluidSynthOut::~TFluidSynthOut() = default;

void TFluidSynthOut::ShortMessage(uint32_t message) {
    fluid_synth_t* synth = FImpl->Synth.get();
    const int status = static_cast<int>(message & 0xF0);
    const int channel = static_cast<int>(message & 0x0F);
    const int data1 = static_cast<int>((message >> 8) & 0x7F);
    const int data2 = static_cast<int>((message >> 16) & 0x7F);
    switch (status) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        if (data2 == 0) {
            fluid_synth_noteoff(synth, channel, data1);
        } else {
            fluid_synth_noteon(synth, channel, data1, data2);
        }
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    default:
        break;
    }
}

void TFluidSynthOut::LongMessage(std::span<const uint8_t> bytes) {
    // FluidSynth takes the message without its F0 and F7 framing.
    if (!bytes.empty() && bytes.front() == 0xF0) {
        bytes = bytes.subspan(1);
    }
    if (!bytes.empty() && bytes.back() == 0xF7) {
        bytes = bytes.first(bytes.size() - 1);
    }
    if (bytes.empty()) {
        return;
    }
    const std::vector<char> data(bytes.begin(), bytes.end());
    fluid_synth_sysex(FImpl->Synth.get(), data.data(), static_cast<int>(data.size()), nullptr,
                      nullptr, nullptr, 0);
}

void TFluidSynthOut::Render(float* stereo, size_t frames) noexcept {
    if (!FHasSoundFont) {
        std::fill_n(stereo, 2 * frames, 0.0f);
        return;
    }
    UseOneOpenMpThread();
    fluid_synth_t* synth = FImpl->Synth.get();
    FImpl->Upsampler.Produce(stereo, frames, [synth](float* to, size_t n) {
        fluid_synth_write_float(synth, static_cast<int>(n), to, 0, 2, to, 1, 2);
    });
}
