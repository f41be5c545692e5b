/*
 * Plays short generated movies through TMoviePlayer on a headless platform and checks picture,
 * timing, sound and failure handling. The suite first encodes three one-second files with FFmpeg,
 * whose colour changes every 100 ms, so a pixel on the board tells which movie time is being
 * shown. Sound is checked by recording what the platform pulls from the mixer, or by reading back
 * a WAV file. Objects attached to the platform or the draw object by pointer are detached again
 * before they go out of scope.
 */
#include "gfx/MoviePlayer.h"

#include "audio/AudioHarmony.h"
#include "audio/AudioMixer.h"
#include "audio/Harmony.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace {

namespace fs = std::filesystem;

struct TRgb {
    int R, G, B;
};
// Colour i covers movie time [100 i, 100 i + 100) ms.
constexpr TRgb kColours[10] = {{220, 30, 30},   {30, 200, 40},  {40, 50, 220},  {235, 235, 235},
                               {20, 20, 20},    {230, 220, 40}, {40, 210, 220}, {210, 40, 200},
                               {128, 128, 128}, {240, 140, 30}};
constexpr int kMovieWidth = 160, kMovieHeight = 120;
constexpr int kToneHz = 440;
constexpr int kToneAmplitude = 8000;
constexpr int kToneRate = 22050;     // mono, so the player must resample and spread it to stereo
// Expands to about 16, 69, 165, which is more than 24 away from each movie colour in at least one
// channel, so an untouched pixel cannot pass ShowsColour.
constexpr uint16_t kMarker = 0x1234; // the board outside the movie

struct TMovieKind {
    const char* Format; // muxer
    AVCodecID Codec;
    int Fps; // MPEG-1 knows only the standard rates
    bool Sound;
};

void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("movie fixture: ") + what);
    }
}

// A movie of the ten colours, one second long, written with the libraries' own encoders.
class TMovieWriter {
public:
    // Both streams must exist, with their encoder parameters copied in, before
    // avformat_write_header, because the header describes them. A kind without sound leaves FAudio
    // null, and Write uses that to skip the audio steps.
    TMovieWriter(const fs::path& path, const TMovieKind& kind) : FKind(kind) {
        Check(avformat_alloc_output_context2(&FOut, nullptr, kind.Format, path.c_str()) >= 0,
              "muxer");
        OpenVideo();
        if (kind.Sound) {
            OpenAudio();
        }
        Check(avio_open(&FOut->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0, "open");
        Check(avformat_write_header(FOut, nullptr) >= 0, "header");
    }
    // The output file is closed before its format context is freed, since pb lives in that
    // context. The free functions accept null, so a movie without sound needs no special case.
    ~TMovieWriter() {
        sws_freeContext(FRgbToYuv);
        avcodec_free_context(&FVideo);
        avcodec_free_context(&FAudio);
        if (FOut) {
            avio_closep(&FOut->pb);
        }
        avformat_free_context(FOut);
    }

    // Encodes picture and tone alternately, one video frame with the matching stretch of sound, so
    // that both streams advance together in the file.
    void Write() {
        AVFrame* frame = av_frame_alloc();
        AVFrame* sound = av_frame_alloc();
        const int frames = FKind.Fps; // one second
        for (int i = 0; i < frames; ++i) {
            // Maps a frame to its 100 ms colour by integer division: at 30 fps frames 0 to 2 give
            // colour 0 and frame 3, at 100 ms, gives colour 1. At 10 fps each frame has its own
            // colour.
            FillColour(frame, kColours[i * 10 / frames], i);
            Encode(FVideo, FVideoStream, frame);
            if (FAudio) {
                FillTone(sound, i, frames);
                Encode(FAudio, FAudioStream, sound);
            }
        }
        // A null frame puts the encoder into draining mode, so that packets it still holds come
        // out. Without it the last pictures could be missing, and it has to happen before the
        // trailer closes the file.
        Encode(FVideo, FVideoStream, nullptr);
        if (FAudio) {
            Encode(FAudio, FAudioStream, nullptr);
        }
        av_frame_free(&frame);
        av_frame_free(&sound);
        Check(av_write_trailer(FOut) >= 0, "trailer");
    }

private:
    void OpenVideo() {
        const AVCodec* codec = avcodec_find_encoder(FKind.Codec);
        Check(codec, "video encoder");
        FVideo = avcodec_alloc_context3(codec);
        FVideo->width = kMovieWidth;
        FVideo->height = kMovieHeight;
        FVideo->time_base = AVRational{1, FKind.Fps};
        FVideo->framerate = AVRational{FKind.Fps, 1};
        // The MJPEG encoder works with full-range YUV, while MPEG-1 takes the limited-range
        // format. The converter below is built for whichever is chosen.
        FVideo->pix_fmt =
            FKind.Codec == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        FVideo->gop_size = 6;
        FVideo->bit_rate = 4000000;
        // Asks for a fixed quantiser of 2 in place of a target bit rate. Such fine quantisation
        // keeps the solid colours close enough for the tolerance in ShowsColour.
        FVideo->flags |= AV_CODEC_FLAG_QSCALE;
        FVideo->global_quality = FF_QP2LAMBDA * 2;
        // Some containers keep the codec headers once in the file header instead of in the key
        // frames. The encoder must know this before it is opened.
        if (FOut->oformat->flags & AVFMT_GLOBALHEADER) {
            FVideo->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        Check(avcodec_open2(FVideo, codec, nullptr) >= 0, "video open");
        FVideoStream = avformat_new_stream(FOut, nullptr);
        avcodec_parameters_from_context(FVideoStream->codecpar, FVideo);
        // Only a wish: avformat_write_header may replace the stream's time base, which is why
        // Encode rescales each packet's timestamps.
        FVideoStream->time_base = FVideo->time_base;
        FRgbToYuv =
            sws_getContext(kMovieWidth, kMovieHeight, AV_PIX_FMT_RGB24, kMovieWidth, kMovieHeight,
                           FVideo->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
    }

    void OpenAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        Check(codec, "audio encoder");
        FAudio = avcodec_alloc_context3(codec);
        FAudio->sample_rate = kToneRate;
        FAudio->sample_fmt = AV_SAMPLE_FMT_S16;
        const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&FAudio->ch_layout, &mono);
        FAudio->time_base = AVRational{1, kToneRate};
        Check(avcodec_open2(FAudio, codec, nullptr) >= 0, "audio open");
        FAudioStream = avformat_new_stream(FOut, nullptr);
        avcodec_parameters_from_context(FAudioStream->codecpar, FAudio);
        FAudioStream->time_base = FAudio->time_base;
    }

    void FillColour(AVFrame* frame, TRgb colour, int index) {
        // Drops the previous buffer and takes a new one for each picture. The encoder may still
        // hold a reference to the old buffer, so its pixels must not be overwritten.
        av_frame_unref(frame);
        frame->format = FVideo->pix_fmt;
        frame->width = kMovieWidth;
        frame->height = kMovieHeight;
        Check(av_frame_get_buffer(frame, 0) >= 0, "frame buffer");
        std::vector<uint8_t> rgb(kMovieWidth * kMovieHeight * 3);
        for (size_t p = 0; p < rgb.size(); p += 3) {
            rgb[p] = static_cast<uint8_t>(colour.R);
            rgb[p + 1] = static_cast<uint8_t>(colour.G);
            rgb[p + 2] = static_cast<uint8_t>(colour.B);
        }
        const uint8_t* planes[1] = {rgb.data()};
        const int strides[1] = {kMovieWidth * 3};
        sws_scale(FRgbToYuv, planes, strides, 0, kMovieHeight, frame->data, frame->linesize);
        frame->pts = index;
    }

    // Fills the sound that belongs to video frame `index`. At 10 fps that is 22050 / 10 = 2205
    // samples, so ten calls give exactly one second. A rate that does not divide 22050 would leave
    // the tone a little short.
    void FillTone(AVFrame* frame, int index, int frames) {
        av_frame_unref(frame);
        const int count = kToneRate / frames;
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = kToneRate;
        frame->nb_samples = count;
        av_channel_layout_copy(&frame->ch_layout, &FAudio->ch_layout);
        Check(av_frame_get_buffer(frame, 0) >= 0, "sound buffer");
        auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
        for (int s = 0; s < count; ++s) {
            // Counts samples from the start of the movie, not of this frame, so the sine runs on
            // without a jump in phase where two frames meet.
            const int n = index * count + s;
            samples[s] = static_cast<int16_t>(std::lround(
                kToneAmplitude * std::sin(2 * std::numbers::pi * kToneHz * n / kToneRate)));
        }
        // The audio time base is one sample, so the timestamp is simply the number of samples
        // before this frame.
        frame->pts = static_cast<int64_t>(index) * count;
    }

    // Sends one frame, or null to drain, and writes the packets that are ready. There may be none
    // or several for one frame; the loop ends when the encoder wants more input or is empty.
    void Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        Check(avcodec_send_frame(codec, frame) >= 0, "encode");
        AVPacket* packet = av_packet_alloc();
        while (avcodec_receive_packet(codec, packet) >= 0) {
            // Encoder timestamps count frames or samples, the muxer's count in the stream's own
            // unit. With a 1/90000 time base, for example, frame 3 at 30 fps becomes 9000.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // can receive the next output.
            Check(av_interleaved_write_frame(FOut, packet) >= 0, "write");
        }
        av_packet_free(&packet);
    }

    TMovieKind FKind;
    AVFormatContext* FOut = nullptr;
    AVCodecContext* FVideo = nullptr;
    AVCodecContext* FAudio = nullptr;
    AVStream* FVideoStream = nullptr;
    AVStream* FAudioStream = nullptr;
    SwsContext* FRgbToYuv = nullptr;
};

fs::path WriteMovie(const fs::path& path, const TMovieKind& kind) {
    // The writer is a temporary that is destroyed at the end of this statement, so the file is
    // closed before the path is handed back.
    TMovieWriter(path, kind).Write();
    return path;
}

// Widens each channel to 8 bits by repeating its top bits in the low ones, so full intensity
// becomes 255 and not 248. A red of 220 is stored as 27 and comes back as 216 | 6 = 222.
TRgb Expand565(uint16_t pixel) {
    const int r = pixel >> 11, g = (pixel >> 5) & 63, b = pixel & 31;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// Lossy codecs and 5-6-5 leave a solid colour within a few steps.
::testing::AssertionResult ShowsColour(uint16_t pixel, TRgb want) {
    // The tolerance of 24 still tells neighbouring colours apart: the closest pair, 7 and 8,
    // differs by 88 in green. A picture shown one colour too early or too late therefore fails.
    const TRgb got = Expand565(pixel);
    if (std::abs(got.R - want.R) <= 24 && std::abs(got.G - want.G) <= 24 &&
        std::abs(got.B - want.B) <= 24) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << got.R << "," << got.G << "," << got.B
                                         << " want " << want.R << "," << want.G << "," << want.B;
}

// Pulls the mixer as the device would and keeps what it gave.
class TRecorder final : public TAudioSource {
public:
    explicit TRecorder(TAudioSource& source) : FSource(source) {}
    void ReadFrames(int16_t* out, size_t frames) noexcept override {
        FSource.ReadFrames(out, frames);
        // The buffer is interleaved stereo, two samples to a frame. It is copied after the source
        // has filled it.
        Samples.insert(Samples.end(), out, out + 2 * frames);
    }
    std::vector<int16_t> Samples;

private:
    // Not owned; the source must outlive the recorder.
    TAudioSource& FSource;
};

// The encoded movies are shared by the whole suite, while each test gets a fresh platform and draw
// object whose board is filled with the marker.
class TMoviePlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The level holds for the whole process. It also matters to the test that counts lines on
        // stderr, where messages from the libraries would be counted too.
        av_log_set_level(AV_LOG_QUIET); // the encoders' advice is not wanted in the test log
        // The process id keeps test runs going on at the same time out of each other's directory.
        FDir = fs::temp_directory_path() / ("orv-movie-" + std::to_string(::getpid()));
        fs::create_directories(FDir);
        FAvi = WriteMovie(FDir / "colours.avi", {"avi", AV_CODEC_ID_MJPEG, 10, false});
        FMpg = WriteMovie(FDir / "colours.mpg", {"mpeg", AV_CODEC_ID_MPEG1VIDEO, 30, false});
        FSoundAvi = WriteMovie(FDir / "tone.avi", {"avi", AV_CODEC_ID_MJPEG, 10, true});
    }
    static void TearDownTestSuite() { fs::remove_all(FDir); }

    void SetUp() override {
        FDraw.SetFrameRate(60);
        FDraw.SetMaxLag(20);
        FDraw.Initialize();
        std::fill(FDraw.Board().Pixels().begin(), FDraw.Board().Pixels().end(), kMarker);
    }

    static inline fs::path FDir, FAvi, FMpg, FSoundAvi;
    THeadlessPlatform FPlatform;
    // Declared after FPlatform because it is constructed from it; members are built in this order
    // and destroyed in reverse.
    TVantorDraw FDraw{FPlatform};
};

TEST_F(TMoviePlayerTest, ShowsTheFrameDueAtEachDisplayFrameInsideTheRectangle) {
    const struct {
        const char* name;
        fs::path* file;
        TRect rect;
    } cases[] = {
        {"avi, as is", &FAvi, TRect::Bounds(40, 30, 160, 120)},
        {"mpg, as is", &FMpg, TRect::Bounds(40, 30, 160, 120)},
        {"avi, scaled up to the screen", &FAvi, TRect::Bounds(0, 0, 320, 240)},
        {"mpg, scaled down", &FMpg, TRect::Bounds(200, 100, 80, 60)},
        {"avi, hanging off the bottom left", &FAvi, TRect::Bounds(-100, 180, 160, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        THeadlessPlatform platform;
        TVantorDraw draw(platform);
        draw.SetFrameRate(60);
        TVantorBoard& board = draw.Board();
        std::fill(board.Pixels().begin(), board.Pixels().end(), kMarker);
        const TRect& r = c.rect;
        // Corners and centre of the part of the rectangle on the board.
        const int left = std::max(r.Left, 0), top = std::max(r.Top, 0);
        // Right and Bottom lie just past the rectangle, hence the - 1 after clipping to the 320 x
        // 240 board. The rectangle hanging off the bottom left spans x -100 to 60 and y 180 to
        // 300, which leaves columns 0 to 59 and rows 180 to 239.
        const int right = std::min(r.Right, 320) - 1, bottom = std::min(r.Bottom, 240) - 1;
        const TPoint inside[] = {{left, top},
                                 {right, top},
                                 {left, bottom},
                                 {right, bottom},
                                 {(left + right) / 2, (top + bottom) / 2}};
        // Neighbours just left of, right of and above the rectangle. Those off the board are
        // skipped later; for the full-screen rectangle that is all three.
        const TPoint outside[] = {
            {r.Left - 1, r.Top}, {r.Right, r.Bottom - 1}, {r.Left, r.Top - 1}};
        uint32_t shownAt = draw.ElapsedTime(); // the picture OnFrame sees was presented then
        int checked = 0;
        // The callback judges the picture already on the board, so it uses the time noted by the
        // callback before it and notes the current time only at its end.
        draw.OnFrame = [&](uint64_t) {
            // A picture shown at 250 ms must have colour 2. From 1000 ms on the index would reach
            // 10, so it is held at 9, the last picture. This relies on the draw object being new,
            // with its clock and the movie starting together.
            const int colour = std::min<int>(shownAt / 100, 9);
            SCOPED_TRACE(testing::Message() << "shown at " << shownAt << " ms");
            for (const TPoint& p : inside) {
                EXPECT_TRUE(ShowsColour(board.Row(p.Y)[p.X], kColours[colour]));
            }
            for (const TPoint& p : outside) {
                if (p.X >= 0 && p.X < 320 && p.Y >= 0 && p.Y < 240) {
                    EXPECT_EQ(board.Row(p.Y)[p.X], kMarker);
                }
            }
            shownAt = draw.ElapsedTime();
            ++checked;
        };
        TMoviePlayer player;
        EXPECT_TRUE(player.Play(draw, c.file->string(), r.Left, r.Top, r.Width(), r.Height()));
        // Without this the test would pass even if the callback never ran. One second at 60 frames
        // gives about 61 calls.
        EXPECT_GT(checked, 50);
        // It ends on its last frame.
        EXPECT_TRUE(ShowsColour(board.Row(inside[4].Y)[inside[4].X], kColours[9]));
    }
}

TEST_F(TMoviePlayerTest, RunsForItsDurationOnTheDisplayClock) {
    // The frame count depends on the display rate alone: the 10 fps and 30 fps movies both take 61
    // frames at 60, and 20 display frames a second give 21.
    const struct {
        fs::path* file;
        int displayRate;
        uint64_t frames;
    } cases[] = {
        // One second of movie: a frame wait for every display frame before the end, the first
        // released at once because the schedule restarts with the movie.
        {&FAvi, 60, 61},
        {&FMpg, 60, 61},
        {&FAvi, 20, 21},
        {&FSoundAvi, 60, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file->filename() << " at " << c.displayRate);
        THeadlessPlatform platform;
        TVantorDraw draw(platform);
        draw.SetFrameRate(c.displayRate);
        platform.Delay(12345); // not from the clock's start
        TMoviePlayer player;
        ASSERT_TRUE(player.Play(draw, c.file->string(), 0, 0, 320, 240));
        EXPECT_EQ(draw.FrameTicks(), c.frames);
        EXPECT_EQ(platform.PresentCount(), static_cast<int>(c.frames));
        EXPECT_GE(platform.Milliseconds(), 12345u + 1000u);
        // Playback may overrun by one display frame plus 2 ms for rounding. At 60 the clock must
        // stop within 13345 to 13362, at 20 within 13345 to 13396.
        EXPECT_LT(platform.Milliseconds(), 12345u + 1000u + 1000u / c.displayRate + 2);
    }
}

TEST_F(TMoviePlayerTest, SkipsWhatCannotBeOpenedOrDecodedWithOneLogLine) {
    std::vector<uint8_t> avi;
    {
        std::ifstream in(FAvi, std::ios::binary);
        avi.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Writes one damaged file and returns its path. The stream is a temporary, so the file is
    // flushed and closed before the path is used.
    const auto write = [&](const char* name, std::vector<uint8_t> bytes) {
        const fs::path path = FDir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    };
    std::vector<uint8_t> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i) {
        // A fixed pattern instead of random bytes, so a failure can be repeated.
        garbage[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    }
    // A valid header whose video data is all scrambled.
    std::vector<uint8_t> scrambled = avi;
    // Leaves the first 2048 bytes as they were, so the file can still be recognised as a movie.
    // The mask changes with the position: 0x5A at 2048, 0x5B at 2049, and so on.
    for (size_t i = 2048; i + 16 < scrambled.size(); ++i) {
        scrambled[i] ^= static_cast<uint8_t>(0x5A + i);
    }
    const std::string missing = (FDir / "missing.avi").string();
    // The last two entries would lead FFmpeg to a readable movie if taken as protocol addresses.
    // As plain file names they match nothing, so Play must fail.
    const std::string cases[] = {
        missing,
        write("empty.avi", {}),
        write("garbage.avi", garbage),
        write("header-only.avi", std::vector<uint8_t>(avi.begin(), avi.begin() + 64)),
        write("scrambled.avi", scrambled),
        // Names come from the game's data: no protocol may turn them into something else.
        "concat:" + FAvi.string() + "|" + FAvi.string(),
        "subfile,,start,0,end,0,,:" + FAvi.string(),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        THeadlessPlatform platform;
        TVantorDraw draw(platform);
        std::fill(draw.Board().Pixels().begin(), draw.Board().Pixels().end(), kMarker);
        TMoviePlayer player;
        // Only Play runs under the capture, which must be ended before the next case starts
        // another.
        testing::internal::CaptureStderr();
        const bool played = player.Play(draw, path, 0, 0, 320, 240);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(played);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        // No frame wait and no drawn pixel: the player has to find out that nothing can be decoded
        // before it touches the display, even for the file with an intact header.
        EXPECT_EQ(draw.FrameTicks(), 0u);
        EXPECT_EQ(draw.Board().Row(120)[160], kMarker);
    }
}

TEST_F(TMoviePlayerTest, RefusesARectangleTooLargeToScale) {
    TMoviePlayer player;
    testing::internal::CaptureStderr();
    // The area would be 10,000,000,000 pixels, more than a 32-bit integer can hold. The movie
    // itself is good, so the refusal comes from the rectangle.
    EXPECT_FALSE(player.Play(FDraw, FAvi.string(), 0, 0, 100000, 100000));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FDraw.FrameTicks(), 0u);
}

TEST_F(TMoviePlayerTest, FeedsTheSoundToTheMixerInStepWithThePicture) {
    TAudioMixer mixer([] { return uint32_t{0}; });
    // Sits between platform and mixer, so it records exactly the samples the platform asks for.
    TRecorder recorder(mixer);
    FPlatform.AttachAudio(&recorder);
    TMoviePlayer player(&mixer);
    ASSERT_TRUE(player.Play(FDraw, FSoundAvi.string(), 0, 0, 320, 240));

    // 735 frames a display frame; the tone fills the first second of them.
    const std::vector<int16_t>& s = recorder.Samples;
    // 735 is 44100 / 60, the sound of one display frame. With 61 frames the recording has 2 * 735
    // * 61 = 89670 samples.
    ASSERT_EQ(s.size(), 2u * 735 * FDraw.FrameTicks());
    // Starting values for an empty range: if nothing but silence was recorded, `first` stays at
    // the end and the check that the tone starts early fails.
    size_t first = s.size(), last = 0;
    int peak = 0, crossings = 0;
    for (size_t f = 0; f < s.size() / 2; ++f) {
        EXPECT_EQ(s[2 * f], s[2 * f + 1]) << "mono goes to both sides, frame " << f;
        if (s[2 * f] != 0) {
            first = std::min(first, f);
            last = f;
        }
        peak = std::max(peak, std::abs(int{s[2 * f]}));
        // Compares the signs of two successive left samples, with zero counted as positive. A 440
        // Hz tone changes sign twice a period, so one second should give 880 crossings. Together
        // with the measured length this fixes the pitch; the count alone would be the same for a
        // tone played too fast.
        if (f > 0 && (s[2 * f - 2] < 0) != (s[2 * f] < 0)) {
            ++crossings;
        }
    }
    EXPECT_LT(first, 50u); // starts with the first picture
    EXPECT_NEAR(static_cast<double>(last - first), kAudioRate, 100.0);
    EXPECT_NEAR(peak, kToneAmplitude, kToneAmplitude / 20);
    EXPECT_NEAR(crossings, 2 * kToneHz, 6); // played at its own pitch

    // The movie's source has left the mixer.
    recorder.Samples.clear();
    // Pulls one more display frame of sound with no movie running; it must be silence.
    FPlatform.AudioFrame();
    EXPECT_EQ(std::count(recorder.Samples.begin(), recorder.Samples.end(), 0),
              static_cast<std::ptrdiff_t>(recorder.Samples.size()));
    // The recorder and the mixer are locals that go before FPlatform does, so the platform must
    // let go of them here.
    FPlatform.AttachAudio(nullptr);
}

// The game's music (here a MIDI piece on a synth that renders a constant) is held while the
// movie plays, and goes on afterwards from where it was.
TEST_F(TMoviePlayerTest, HoldsTheMusicForThePlaybackAndLetsItGoOn) {
    // Ignores the notes and renders a constant level, so any sound from the music shows up as
    // non-zero samples, whatever the piece contains.
    struct TConstantSynth final : TMidiOut {
        void ShortMessage(uint32_t) override {}
        void LongMessage(std::span<const uint8_t>) override {}
        void Render(float* stereo, size_t frames) noexcept override {
            std::fill_n(stereo, 2 * frames, 0.25f);
        }
    };
    const fs::path midi = FDir / "music.mid";
    {
        // One track: a note at tick 0, its end far later (division 48).
        const std::vector<uint8_t> bytes{'M', 'T',  'h', 'd', 0,    0,    0,    6,  0, 0, 0,
                                         1,   0,    48,  'M', 'T',  'r',  'k',  0,  0, 0, 9,
                                         0,   0x90, 60,  100, 0x83, 0x60, 0x80, 60, 0};
        // The stream closes at the end of this block, so the file is complete before PlayMusic
        // opens it. The delta time 0x83 0x60 is 3 * 128 + 96 = 480 ticks, ten quarter notes or 5 s
        // at the default MIDI tempo, so the piece outlasts the test.
        std::ofstream out(midi, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(HarmonyCreate(FPlatform));
    // Frees the facade on each way out, including a failed ASSERT. The recorder and the player are
    // declared later and so are destroyed first, while the mixer they refer to still exists.
    struct TFreeFacade {
        ~TFreeFacade() { HarmonyFree(); }
    } freeFacade;
    TAudioHarmony& harmony = *HarmonyInstance();
    harmony.SetMidiOutFactory([] { return std::make_unique<TConstantSynth>(); });
    ASSERT_TRUE(harmony.OpenMidi());
    ASSERT_TRUE(harmony.PlayMusic(midi.string()));
    TRecorder recorder(harmony.Source());
    FPlatform.AttachAudio(&recorder);
    // Half a second of music, so that the position has moved on before the movie starts.
    for (int frame = 0; frame < 30; ++frame) {
        FPlatform.AudioFrame();
    }
    const uint32_t before = harmony.Midi()->Position();
    recorder.Samples.clear();
    TMoviePlayer player(&harmony.Mixer());
    ASSERT_TRUE(player.Play(FDraw, FAvi.string(), 0, 0, 320, 240));
    // An unchanged position shows the music was paused, not merely muted while it ran on.
    EXPECT_EQ(harmony.Midi()->Position(), before);
    EXPECT_EQ(std::count(recorder.Samples.begin(), recorder.Samples.end(), 0),
              static_cast<std::ptrdiff_t>(recorder.Samples.size()))
        << "the silent movie alone was heard";
    recorder.Samples.clear();
    FPlatform.AudioFrame();
    EXPECT_GT(harmony.Midi()->Position(), before);
    // The synth's 0.25 on the 16-bit scale is 0.25 * 32768 = 8192, so the music is back at full
    // level.
    EXPECT_EQ(recorder.Samples.back(), 8192);
    FPlatform.AttachAudio(nullptr);
}

TEST_F(TMoviePlayerTest, ResetAndQuitStillWorkWhileAMoviePlays) {
    // Presses F12 on frame 10, which Play must turn into an EVantorDrawReset that reaches the
    // caller.
    struct TPressF12 final : TDeviceScript {
        void DevicesForFrame(uint64_t frame, TDeviceState&, TKeySet& keyDowns) override {
            if (frame == 10) {
                keyDowns.set(KeyIndex(TKey::F12));
            }
        }
    };
    TAudioMixer mixer([] { return uint32_t{0}; });
    FPlatform.AttachAudio(&mixer);
    {
        TPressF12 script;
        FDraw.SetDeviceScript(&script);
        TMoviePlayer player(&mixer);
        EXPECT_THROW(player.Play(FDraw, FSoundAvi.string(), 0, 0, 320, 240), EVantorDrawReset);
        // The script is local to this block, so it is taken out before it is destroyed.
        FDraw.SetDeviceScript(nullptr);
        EXPECT_LT(FDraw.FrameTicks(), 12u);
    }
    {
        FDraw.OnFrame = [&](uint64_t frame) {
            // The first movie stopped below 12 ticks, so frame 20 still lies ahead when the second
            // one starts on the same draw object.
            if (frame == 20) {
                FPlatform.RequestQuit();
            }
        };
        TMoviePlayer player(&mixer);
        EXPECT_THROW(player.Play(FDraw, FSoundAvi.string(), 0, 0, 320, 240), EVantorDrawAbort);
    }
    // Neither unwound movie left its sound in the mixer (a sanitizer build sees a stale one).
    std::vector<int16_t> out(2 * 735, 1);
    mixer.ReadFrames(out.data(), 735);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size()));
    FPlatform.AttachAudio(nullptr);
}

TEST_F(TMoviePlayerTest, WithoutAMixerPlaysOnItsOwnAndDetachesAfterwards) {
    const fs::path wav = FDir / "own-mixer.wav";
    FPlatform.SetAudioOut(wav.string());
    TMoviePlayer player;
    ASSERT_TRUE(player.Play(FDraw, FSoundAvi.string(), 0, 0, 320, 240));
    const uint64_t movieFrames = FDraw.FrameTicks();
    FPlatform.AudioFrame(); // after the movie: nothing attached, silence
    FPlatform.SetAudioOut((FDir / "other.wav").string()); // finishes the file
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // A 44-byte WAV header, then 4 bytes for each stereo frame of 16-bit samples. The + 1 is the
    // display frame pulled after the movie.
    ASSERT_EQ(bytes.size(), 44 + 4 * 735 * (movieFrames + 1));
    const auto sample = [&](size_t frame) {
        const size_t at = 44 + 4 * frame;
        // Builds the left sample from its low and high byte. The casts to uint8_t stop a negative
        // char from spreading its sign into the other byte: 0x40, 0x1F gives 0x1F40 = 8000.
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                    static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    int peak = 0;
    for (size_t f = 0; f < 735 * movieFrames; ++f) {
        peak = std::max(peak, std::abs(int{sample(f)}));
    }
    EXPECT_NEAR(peak, kToneAmplitude, kToneAmplitude / 20);
    for (size_t f = 735 * movieFrames; f < 735 * (movieFrames + 1); ++f) {
        // ASSERT stops at the first wrong sample instead of reporting up to 735 of them.
        ASSERT_EQ(sample(f), 0);
    }
}

} // namespace
