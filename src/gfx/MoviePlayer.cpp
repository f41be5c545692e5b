#include "gfx/MoviePlayer.h"

#include "audio/AudioHarmony.h"
#include "audio/AudioMixer.h"
#include "audio/Harmony.h"
#include "gfx/VantorDraw.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Larger rectangles are broken data, not a movie to scale (the buffer would be gigabytes).
constexpr int kMaxMovieSide = 4096;
// Sound is decoded this far ahead of the picture, so the device never runs dry between frames.
constexpr int64_t kSoundLeadMs = 400;
// The device may play at most this far ahead of the picture; while the game is frozen (an
// inactive window) the sound stops with it.
constexpr int64_t kSoundAheadMs = 250;
// Packets read for one stream while the other is wanted; past this the file is badly
// interleaved and the oldest sound is dropped rather than memory without bound.
constexpr size_t kMaxQueuedPackets = 2048;
// Silence put before a sound stream that starts late, at most.
constexpr int64_t kMaxLeadingSilenceMs = 5000;
// Timestamps are clamped to about 30 years, so their arithmetic cannot overflow.
constexpr int64_t kMaxMs = int64_t{1} << 40;

struct TFormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct TCodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct TFrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TPacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct TSwsFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct TSwrFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using TFrame = std::unique_ptr<AVFrame, TFrameFreer>;
using TPacket = std::unique_ptr<AVPacket, TPacketFreer>;

TFrame NewFrame() {
    TFrame frame(av_frame_alloc());
    if (!frame) {
        throw std::bad_alloc();
    }
    return frame;
}

int64_t ClampMs(int64_t ms) {
    return std::clamp(ms, -kMaxMs, kMaxMs);
}

int64_t ToMs(int64_t timestamp, AVRational timeBase) {
    return ClampMs(av_rescale_q(timestamp, timeBase, AVRational{1, 1000}));
}

int64_t FramesToMs(uint64_t frames) {
    return static_cast<int64_t>(frames * 1000 / kAudioRate);
}

uint64_t MsToFrames(int64_t ms) {
    return ms <= 0 ? 0 : static_cast<uint64_t>(ms) * kAudioRate / 1000;
}

// The movie's sound as 44,100 Hz stereo frames, filled on the main thread and played by the
// mixer on the device's thread. Frame n of the sound belongs to movie time n / 44,100 s.
class TMovieSound final : public TMixSource {
public:
    void Push(const int16_t* samples, size_t frames) {
        std::lock_guard lock(FMutex);
        FSamples.insert(FSamples.end(), samples, samples + 2 * frames);
    }
    void PushSilence(size_t frames) {
        std::lock_guard lock(FMutex);
        FSamples.insert(FSamples.end(), 2 * frames, int16_t{0});
    }
    // The mixer plays no frame at or past limit.
    void SetLimit(uint64_t limit) {
        std::lock_guard lock(FMutex);
        FLimit = limit;
    }
    uint64_t Played() const {
        std::lock_guard lock(FMutex);
        return FPlayed;
    }

    void MixInto(float* acc, size_t frames, uint32_t) noexcept override {
        std::lock_guard lock(FMutex);
        const uint64_t allowed = FLimit > FPlayed ? FLimit - FPlayed : 0;
        const size_t count =
            static_cast<size_t>(std::min<uint64_t>({frames, FSamples.size() / 2, allowed}));
        for (size_t i = 0; i < 2 * count; ++i) {
            acc[i] += FSamples[i];
        }
        FSamples.erase(FSamples.begin(), FSamples.begin() + static_cast<ptrdiff_t>(2 * count));
        FPlayed += count;
    }

private:
    mutable std::mutex FMutex;
    std::deque<int16_t> FSamples; // interleaved; the front is frame FPlayed
    uint64_t FPlayed = 0;
    uint64_t FLimit = 0;
};

enum class TDecodeResult { Frame, Later, Ended };

// One stream of the file with its decoder and the packets read for it.
struct TStreamDecoder {
    int Index = -1;
    AVStream* Stream = nullptr;
    std::unique_ptr<AVCodecContext, TCodecFreer> Codec;
    std::deque<TPacket> Packets;
    bool Flushed = false; // the end of the stream was sent to the decoder
    bool Done = false;    // no frame will come any more

    bool Active() const { return Codec && !Done; }
};

class TMovieFile {
public:
    // Raises std::runtime_error naming what failed.
    explicit TMovieFile(const std::string& path) {
        // Movie names come from the game's data: "file:" keeps a name such as "concat:..." or
        // "http://..." a file name, and no other protocol may be opened on the file's behalf.
        const std::string url = "file:" + path;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        AVFormatContext* context = nullptr;
        const int opened = avformat_open_input(&context, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0) {
            throw std::runtime_error("cannot open the file");
        }
        FFormat.reset(context);
        if (avformat_find_stream_info(context, nullptr) < 0) {
            throw std::runtime_error("cannot read the streams");
        }
        if (context->start_time != AV_NOPTS_VALUE) {
            FStartMs = ToMs(context->start_time, AVRational{1, AV_TIME_BASE});
        }
        OpenStream(FVideo, AVMEDIA_TYPE_VIDEO);
        OpenStream(FAudio, AVMEDIA_TYPE_AUDIO);
        if (!FVideo.Codec && !FAudio.Codec) {
            throw std::runtime_error("no stream that can be decoded");
        }
        if (FVideo.Codec) {
            const AVRational rate = av_guess_frame_rate(context, FVideo.Stream, nullptr);
            if (rate.num > 0 && rate.den > 0) {
                FFrameMs = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 10000);
            }
        }
        FDecoded = NewFrame();
        FPending = NewFrame();
    }
    ~TMovieFile() { av_channel_layout_uninit(&FInLayout); }
    TMovieFile(const TMovieFile&) = delete;
    TMovieFile& operator=(const TMovieFile&) = delete;

    // Decodes the first picture and the first sound, so a movie that yields neither is known
    // before anything is shown. Raises std::runtime_error then.
    void Prime(TMovieSound& sound) {
        if (FVideo.Codec) {
            FHasPending = NextVideoFrame(*FPending, FPendingMs);
        }
        FillSound(kSoundLeadMs, sound);
        if (!FHasPending && FSoundFrames == 0) {
            throw std::runtime_error("no frame could be decoded");
        }
    }

    // Moves the picture on to the frame due at movie time now; true when it changed.
    bool AdvanceTo(int64_t now) {
        bool changed = false;
        while (FHasPending && FPendingMs <= now) {
            std::swap(FShown, FPending);
            if (!FShown) {
                FShown = NewFrame();
            }
            if (!FPending) {
                FPending = NewFrame();
            }
            FVideoEndMs = std::max(FVideoEndMs, ClampMs(FPendingMs + FFrameMs));
            changed = true;
            FHasPending = NextVideoFrame(*FPending, FPendingMs);
        }
        return changed;
    }

    // Decodes sound until it reaches movie time untilMs (or the stream ends).
    void FillSound(int64_t untilMs, TMovieSound& sound) {
        while (FAudio.Active() && FramesToMs(FSoundFrames) < untilMs) {
            // Reading on for sound while the picture lags far behind would pile up video packets.
            const bool mayRead = !FVideo.Active() || FVideo.Packets.size() < kMaxQueuedPackets;
            const TDecodeResult result = Receive(FAudio, *FDecoded, mayRead);
            if (result == TDecodeResult::Later) {
                return;
            }
            if (result == TDecodeResult::Ended) {
                DrainResampler(sound);
                return;
            }
            ConvertSound(*FDecoded, sound);
            av_frame_unref(FDecoded.get());
        }
    }

    // Scales the frame shown to the rectangle and copies what lies on the board.
    void Draw(TVantorBoard& board, TRect rect) {
        const AVFrame* frame = FShown.get();
        const int left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
        const int right = std::min(rect.Right, board.Width());
        const int bottom = std::min(rect.Bottom, board.Height());
        if (!frame || left >= right || top >= bottom || frame->width <= 0 || frame->height <= 0) {
            return;
        }
        const auto format = static_cast<AVPixelFormat>(frame->format);
        if (!sws_isSupportedInput(format)) {
            return;
        }
        FScaler.reset(sws_getCachedContext(FScaler.release(), frame->width, frame->height, format,
                                           rect.Width(), rect.Height(), AV_PIX_FMT_RGB565,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!FScaler) {
            return;
        }
        FScaled.resize(static_cast<size_t>(rect.Width()) * rect.Height());
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(FScaled.data()), nullptr, nullptr,
                              nullptr};
        const int strides[4] = {rect.Width() * 2, 0, 0, 0};
        sws_scale(FScaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        for (int y = top; y < bottom; ++y) {
            const uint16_t* row = FScaled.data() + static_cast<size_t>(y - rect.Top) * rect.Width();
            std::copy(row + (left - rect.Left), row + (right - rect.Left), board.Row(y) + left);
        }
    }

    // Everything is decoded and the last picture and sound have had their time.
    bool Ended(int64_t now) const {
        return !FHasPending && !FVideo.Active() && !FAudio.Active() &&
               now >= std::max(FVideoEndMs, FramesToMs(FSoundFrames));
    }

private:
    void OpenStream(TStreamDecoder& stream, AVMediaType type) {
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(FFormat.get(), type, -1, -1, &codec, 0);
        if (index < 0 || !codec) {
            return;
        }
        std::unique_ptr<AVCodecContext, TCodecFreer> context(avcodec_alloc_context3(codec));
        if (!context) {
            throw std::bad_alloc();
        }
        AVStream* avStream = FFormat->streams[index];
        if (avcodec_parameters_to_context(context.get(), avStream->codecpar) < 0 ||
            avcodec_open2(context.get(), codec, nullptr) < 0) {
            return; // a stream we cannot decode is left out, as if it were not there
        }
        stream.Index = index;
        stream.Stream = avStream;
        stream.Codec = std::move(context);
    }

    // Reads one packet into the queue of its stream; false at the end of the file (a read
    // error counts as the end).
    bool ReadPacket() {
        while (!FEof) {
            if (!FPacket) {
                FPacket.reset(av_packet_alloc());
                if (!FPacket) {
                    throw std::bad_alloc();
                }
            }
            if (av_read_frame(FFormat.get(), FPacket.get()) < 0) {
                FEof = true;
                break;
            }
            TStreamDecoder* target = nullptr;
            if (FPacket->stream_index == FVideo.Index && FVideo.Active()) {
                target = &FVideo;
            } else if (FPacket->stream_index == FAudio.Index && FAudio.Active()) {
                target = &FAudio;
                if (FAudio.Packets.size() >= kMaxQueuedPackets) {
                    FAudio.Packets.pop_front();
                }
            }
            if (!target) {
                av_packet_unref(FPacket.get());
                continue;
            }
            target->Packets.push_back(std::move(FPacket));
            return true;
        }
        return false;
    }

    TDecodeResult Receive(TStreamDecoder& stream, AVFrame& frame, bool mayRead) {
        while (stream.Active()) {
            const int received = avcodec_receive_frame(stream.Codec.get(), &frame);
            if (received >= 0) {
                return TDecodeResult::Frame;
            }
            if (received != AVERROR(EAGAIN)) {
                stream.Done = true; // the end, or a decoder that gave up
                break;
            }
            if (stream.Packets.empty()) {
                if (!FEof) {
                    if (!mayRead) {
                        return TDecodeResult::Later;
                    }
                    ReadPacket();
                } else if (stream.Flushed) {
                    stream.Done = true;
                } else {
                    avcodec_send_packet(stream.Codec.get(), nullptr);
                    stream.Flushed = true;
                }
                continue;
            }
            TPacket packet = std::move(stream.Packets.front());
            stream.Packets.pop_front();
            // A broken packet is dropped; decoding goes on with the next one.
            avcodec_send_packet(stream.Codec.get(), packet.get());
        }
        return TDecodeResult::Ended;
    }

    bool NextVideoFrame(AVFrame& frame, int64_t& ms) {
        av_frame_unref(&frame);
        if (Receive(FVideo, frame, true) != TDecodeResult::Frame) {
            return false;
        }
        const int64_t timestamp = frame.best_effort_timestamp;
        if (timestamp == AV_NOPTS_VALUE) {
            ms = FLastVideoMs == INT64_MIN ? 0 : ClampMs(FLastVideoMs + FFrameMs);
        } else {
            ms = ClampMs(ToMs(timestamp, FVideo.Stream->time_base) - FStartMs);
        }
        FLastVideoMs = ms;
        return true;
    }

    // Sets up the resampler for the frame's format when it differs from the last one's.
    bool PrepareResampler(const AVFrame& frame) {
        AVChannelLayout layout{};
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
        } else if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) {
            return false;
        }
        const bool same = FResampler && frame.format == FInFormat && frame.sample_rate == FInRate &&
                          av_channel_layout_compare(&layout, &FInLayout) == 0;
        if (same) {
            av_channel_layout_uninit(&layout);
            return true;
        }
        FResampler.reset();
        av_channel_layout_uninit(&FInLayout);
        FInLayout = layout;
        FInFormat = frame.format;
        FInRate = frame.sample_rate;
        if (frame.sample_rate <= 0 || layout.nb_channels <= 0) {
            return false;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* resampler = nullptr;
        if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &FInLayout,
                                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                                nullptr) < 0) {
            return false;
        }
        FResampler.reset(resampler);
        // Mono plays at full level on both sides, not lowered as a centre channel would be.
        if (FInLayout.nb_channels == 1) {
            const double bothSides[2] = {1.0, 1.0}; // left and right from the one channel
            swr_set_matrix(resampler, bothSides, 1);
        }
        if (swr_init(resampler) < 0) {
            FResampler.reset();
            return false;
        }
        return true;
    }

    void ConvertSound(const AVFrame& frame, TMovieSound& sound) {
        if (!FSoundStarted) {
            FSoundStarted = true;
            // A sound that starts after the picture waits in silence.
            if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
                const int64_t startMs =
                    ToMs(frame.best_effort_timestamp, FAudio.Stream->time_base) - FStartMs;
                const uint64_t silence = MsToFrames(std::min(startMs, kMaxLeadingSilenceMs));
                sound.PushSilence(silence);
                FSoundFrames += silence;
            }
        }
        if (frame.nb_samples <= 0 || !PrepareResampler(frame)) {
            return;
        }
        Resample(frame.extended_data, frame.nb_samples, sound);
    }

    void Resample(uint8_t** input, int inputFrames, TMovieSound& sound) {
        if (!FResampler) {
            return;
        }
        const int capacity = swr_get_out_samples(FResampler.get(), inputFrames);
        if (capacity <= 0) {
            return;
        }
        FConverted.resize(2 * static_cast<size_t>(capacity));
        uint8_t* output = reinterpret_cast<uint8_t*>(FConverted.data());
        const int frames = swr_convert(FResampler.get(), &output, capacity,
                                       const_cast<const uint8_t**>(input), inputFrames);
        if (frames > 0) {
            sound.Push(FConverted.data(), static_cast<size_t>(frames));
            FSoundFrames += static_cast<uint64_t>(frames);
        }
    }

    void DrainResampler(TMovieSound& sound) { Resample(nullptr, 0, sound); }

    std::unique_ptr<AVFormatContext, TFormatCloser> FFormat;
    TStreamDecoder FVideo, FAudio;
    TPacket FPacket;
    bool FEof = false;
    int64_t FStartMs = 0;
    int64_t FFrameMs = 40; // one picture's time when the file does not tell
    TFrame FDecoded;       // scratch for sound
    TFrame FShown;         // the picture on the board
    TFrame FPending;       // the next picture, not due yet
    bool FHasPending = false;
    int64_t FPendingMs = 0;
    int64_t FLastVideoMs = INT64_MIN;
    int64_t FVideoEndMs = 0;
    std::unique_ptr<SwsContext, TSwsFreer> FScaler;
    std::vector<uint16_t> FScaled;
    std::unique_ptr<SwrContext, TSwrFreer> FResampler;
    AVChannelLayout FInLayout{};
    int FInFormat = -1;
    int FInRate = 0;
    std::vector<int16_t> FConverted;
    bool FSoundStarted = false;
    uint64_t FSoundFrames = 0; // frames given to the sound, leading silence included
};

// Holds the movie's sound in the mixer for the playback, also when a reset or the end of the
// program unwinds it, so the device never plays a source that is gone. The game's music of
// every kind is held meanwhile and goes on afterwards.
class TSoundHookup {
public:
    TSoundHookup(TPlatform& platform, TAudioMixer& mixer, bool ownMixer, TMovieSound& sound)
        : FPlatform(platform), FMixer(mixer), FOwnMixer(ownMixer), FSound(sound) {
        if (TAudioHarmony* harmony = HarmonyInstance()) {
            harmony->PauseMusic();
        }
        FMixer.AddSource(&FSound);
        if (FOwnMixer) {
            FPlatform.AttachAudio(&FMixer);
        }
    }
    ~TSoundHookup() {
        FMixer.RemoveSource(&FSound);
        TAudioHarmony* harmony = HarmonyInstance();
        if (FOwnMixer) {
            FPlatform.AttachAudio(harmony ? &harmony->Source() : nullptr);
        }
        if (harmony) {
            harmony->ResumeMusic();
        }
    }
    TSoundHookup(const TSoundHookup&) = delete;
    TSoundHookup& operator=(const TSoundHookup&) = delete;

private:
    TPlatform& FPlatform;
    TAudioMixer& FMixer;
    bool FOwnMixer;
    TMovieSound& FSound;
};

} // namespace

TMoviePlayer::TMoviePlayer(TAudioMixer* mixer) : FMixer(mixer) {}

TMoviePlayer::~TMoviePlayer() = default;

bool TMoviePlayer::Play(TVantorDraw& draw, const std::string& path, int x, int y, int width,
                        int height) {
    if (!draw.UseMovie()) {
        return false;
    }
    // The one line below says why a movie was skipped; the libraries' own chatter is not wanted.
    av_log_set_level(AV_LOG_QUIET);
    TMovieSound sound;
    std::unique_ptr<TMovieFile> movie;
    try {
        if (width > kMaxMovieSide || height > kMaxMovieSide) {
            throw std::runtime_error("rectangle too large");
        }
        movie = std::make_unique<TMovieFile>(path);
        movie->Prime(sound);
    } catch (const std::runtime_error& e) {
        std::cerr << "Movie skipped (" << e.what() << "): " << path << std::endl;
        return false;
    }
    if (!FMixer && !FOwnMixer) {
        FOwnMixer = std::make_unique<TAudioMixer>([] { return uint32_t{0}; }); // no fades
    }
    TSoundHookup hookup(draw.Platform(), FMixer ? *FMixer : *FOwnMixer, !FMixer, sound);
    // Far off the board is as good as off it, and x + width cannot overflow.
    const TRect rect = TRect::Bounds(std::clamp(x, -kMaxMovieSide, kMaxMovieSide),
                                     std::clamp(y, -kMaxMovieSide, kMaxMovieSide),
                                     std::max(width, 0), std::max(height, 0));

    // Opening and the first decode may have taken a while: the schedule starts now.
    draw.ResetTiming();
    uint32_t last = draw.ElapsedTime();
    int64_t now = 0; // movie time, ms
    for (;;) {
        if (movie->AdvanceTo(now)) {
            movie->Draw(draw.Board(), rect);
        }
        movie->FillSound(now + kSoundLeadMs, sound);
        sound.SetLimit(MsToFrames(now + kSoundAheadMs));
        if (movie->Ended(now)) {
            break;
        }
        draw.Present();
        draw.WaitFrame();
        const uint32_t elapsed = draw.ElapsedTime();
        const int64_t step = elapsed - last;
        last = elapsed;
        if (step > draw.MaxLag() * draw.FrameInterval()) {
            // The game was frozen (an inactive window): the movie paused with it, and its sound
            // ran on by at most kSoundAheadMs, which the picture now catches up.
            now = std::max(now + static_cast<int64_t>(draw.FrameInterval()),
                           FramesToMs(sound.Played()));
        } else {
            now += step;
        }
    }
    draw.ResetTiming();
    return true;
}
