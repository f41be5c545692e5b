#include "audio/MP3Player.h"

#include "audio/AudioErrors.h"
#include "audio/AudioFile.h"
#include "base/Helpers.h"

#include <algorithm>
#include <cstring>
#include <mpg123.h>
#include <sys/types.h>

namespace {

struct THandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

// The compressed file in memory, read by mpg123 through these callbacks.
struct TMemoryFile {
    std::vector<uint8_t> Bytes;
    size_t Pos = 0;
};

mpg123_ssize_t MemoryRead(void* handle, void* buffer, size_t count) {
    auto* file = static_cast<TMemoryFile*>(handle);
    const size_t n = std::min(count, file->Bytes.size() - file->Pos);
    if (n > 0) { // an empty file has no data pointer to copy from
        std::memcpy(buffer, file->Bytes.data() + file->Pos, n);
    }
    file->Pos += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t MemorySeek(void* handle, off_t offset, int whence) {
    auto* file = static_cast<TMemoryFile*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<off_t>(file->Pos);
    } else if (whence == SEEK_END) {
        base = static_cast<off_t>(file->Bytes.size());
    } else if (whence != SEEK_SET) {
        return -1;
    }
    const off_t target = base + offset;
    if (target < 0 || static_cast<size_t>(target) > file->Bytes.size()) {
        return -1;
    }
    file->Pos = static_cast<size_t>(target);
    return target;
}

} // namespace

// A decoder with a window of decoded stereo frames. The window keeps the frame under the play
// position and its successor, so interpolation runs across refills and across the loop.
class TMP3Player::TStream {
public:
    explicit TStream(std::vector<uint8_t> bytes) {
        FFile.Bytes = std::move(bytes);
        int error = MPG123_OK;
        FHandle.reset(mpg123_new(nullptr, &error));
        if (!FHandle) {
            throw EMp3Error(mpg123_plain_strerror(error));
        }
        mpg123_handle* h = FHandle.get();
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0);
        mpg123_format_none(h);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i) {
            mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
        }
        if (mpg123_replace_reader_handle(h, MemoryRead, MemorySeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(h, &FFile) != MPG123_OK) {
            throw EMp3Error(mpg123_strerror(h));
        }
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
            throw EMp3Error(mpg123_strerror(h));
        }
        FRate = static_cast<int>(rate);
    }

    int Rate() const { return FRate; }
    // Source frame of the window's first frame within the current pass; negative while the
    // window still begins in the previous pass.
    int64_t WindowStart() const { return FWindowStart; }
    const int16_t* Frames() const { return FBuffer.data(); }
    size_t FrameCount() const { return FFrames; }
    // Window index where the next pass begins, or -1.
    int64_t WrapIndex() const { return FWrapAt < 0 ? -1 : FWrapAt - FWindowStart; }
    // The play position has reached the next pass: positions count from its start.
    void TakeWrap() {
        FWindowStart -= FWrapAt;
        FWrapAt = -1;
    }

    // Drops the frames before keepFrom and decodes more, seeking back to the start at the end
    // of the file. False when fewer than two frames remain: a file that decodes to nothing
    // stops instead of looping forever.
    bool Refill(size_t keepFrom) {
        keepFrom = std::min(keepFrom, FFrames);
        std::memmove(FBuffer.data(), FBuffer.data() + 2 * keepFrom,
                     (FFrames - keepFrom) * 2 * sizeof(int16_t));
        FFrames -= keepFrom;
        FWindowStart += static_cast<int64_t>(keepFrom);
        int idle = 0;
        while (FFrames < kCapacity && idle < kMaxIdleReads) {
            if (FAtEnd) {
                // One pending pass start at a time; the next refill seeks again.
                if (FWrapAt >= 0 || FDecodedThisPass == 0 ||
                    mpg123_seek(FHandle.get(), 0, SEEK_SET) < 0) {
                    break;
                }
                FAtEnd = false;
                FDecodedThisPass = 0;
                FWrapAt = FWindowStart + static_cast<int64_t>(FFrames);
                continue;
            }
            size_t done = 0;
            auto* to = reinterpret_cast<unsigned char*>(FBuffer.data() + 2 * FFrames);
            const int result =
                mpg123_read(FHandle.get(), to, (kCapacity - FFrames) * 2 * sizeof(int16_t), &done);
            const size_t frames = done / (2 * sizeof(int16_t));
            FFrames += frames;
            FDecodedThisPass += frames;
            idle = frames == 0 ? idle + 1 : 0;
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                if (mpg123_getformat(FHandle.get(), &rate, &channels, &encoding) == MPG123_OK &&
                    rate > 0) {
                    FRate = static_cast<int>(rate);
                }
            } else if (result != MPG123_OK) {
                FAtEnd = true; // the end, or an error that ends the stream
            }
        }
        return FFrames >= 2;
    }

private:
    static constexpr size_t kCapacity = 4096;
    static constexpr int kMaxIdleReads = 8;
    TMemoryFile FFile;
    std::unique_ptr<mpg123_handle, THandleDeleter> FHandle;
    int FRate = 44100;
    std::vector<int16_t> FBuffer = std::vector<int16_t>(2 * kCapacity);
    size_t FFrames = 0;
    int64_t FWindowStart = 0;
    uint64_t FDecodedThisPass = 0;
    int64_t FWrapAt = -1; // source frame, counted like FWindowStart, where the next pass begins
    bool FAtEnd = false;
};

TMP3Player::TMP3Player(TAudioClock clock) : FClock(std::move(clock)) {
    // A no-op on current libraries, required by older ones.
    static const int initialised = mpg123_init();
    (void)initialised;
}

TMP3Player::~TMP3Player() = default;

void TMP3Player::Play(const std::string& file) {
    Stop();
    auto stream = std::make_unique<TStream>(ReadWholeFile(file));
    std::lock_guard lock(FMutex);
    FStream = std::move(stream);
    FPlaying = true;
    FLooped = false;
    FVoice = TResampleVoice{};
    FStarted = false;
    UpdateStep();
}

void TMP3Player::Stop() {
    std::unique_ptr<TStream> old;
    std::lock_guard lock(FMutex);
    old = std::move(FStream);
    FPlaying = false;
    FLooped = false;
}

void TMP3Player::UpdateStep() {
    if (FStream) {
        FVoice.Step = FrequencyToStep(TempoToFrequency(FStream->Rate(), FTempo));
    }
}

void TMP3Player::SetBalance(int balance) {
    std::lock_guard lock(FMutex);
    FBalance = Clamp(balance, 0, 100);
}

void TMP3Player::SetVolume(int volume) {
    std::lock_guard lock(FMutex);
    FVolume = Clamp(volume, 0, 100);
}

void TMP3Player::SetTempo(int tempo) {
    std::lock_guard lock(FMutex);
    FTempo = Clamp(tempo, 1, 10000);
    UpdateStep();
}

void TMP3Player::FadeIn(int ms) {
    const uint32_t now = FClock();
    std::lock_guard lock(FMutex);
    FFade.In(ms, now);
}

void TMP3Player::FadeOut(int ms) {
    const uint32_t now = FClock();
    std::lock_guard lock(FMutex);
    FFade.Out(ms, now);
}

void TMP3Player::SetPaused(bool paused) {
    std::lock_guard lock(FMutex);
    FPaused = paused;
}

bool TMP3Player::Playing() const {
    std::lock_guard lock(FMutex);
    return FPlaying;
}

bool TMP3Player::Looped() const {
    std::lock_guard lock(FMutex);
    return FLooped;
}

double TMP3Player::Position() const {
    std::lock_guard lock(FMutex);
    if (!FStream) {
        return 0.0;
    }
    const int64_t frame = FStream->WindowStart() + static_cast<int64_t>(FVoice.Pos >> 32);
    return static_cast<double>(std::max<int64_t>(frame, 0)) / FStream->Rate();
}

int TMP3Player::Balance() const {
    std::lock_guard lock(FMutex);
    return FBalance;
}

int TMP3Player::Volume() const {
    std::lock_guard lock(FMutex);
    return FVolume;
}

int TMP3Player::Tempo() const {
    std::lock_guard lock(FMutex);
    return FTempo;
}

int TMP3Player::FadeLevel() const {
    std::lock_guard lock(FMutex);
    return FFade.Level;
}

void TMP3Player::MixInto(float* acc, size_t frames, uint32_t now) noexcept {
    std::lock_guard lock(FMutex);
    if (!FPlaying || !FStream || FPaused) {
        return;
    }
    const TStereoGain target = VoiceGains(FVolume, FFade.Update(now), FBalance);
    if (!FStarted) {
        FVoice.GainLeft = target.Left;
        FVoice.GainRight = target.Right;
        FStarted = true;
    }
    FVoice.DeltaLeft = (target.Left - FVoice.GainLeft) / static_cast<float>(frames);
    FVoice.DeltaRight = (target.Right - FVoice.GainRight) / static_cast<float>(frames);
    while (frames > 0) {
        size_t chunk = frames;
        if (const int64_t wrap = FStream->WrapIndex(); wrap >= 0) {
            const uint64_t wrapPos = static_cast<uint64_t>(wrap) << 32;
            if (FVoice.Pos >= wrapPos) {
                FStream->TakeWrap();
                FLooped = true;
            } else {
                // Stop at the next pass, so the looped flag and position change on time.
                chunk = static_cast<size_t>(std::min<uint64_t>(
                    chunk, (wrapPos - FVoice.Pos + FVoice.Step - 1) / FVoice.Step));
            }
        }
        const size_t done =
            ResampleAdd(FStream->Frames(), FStream->FrameCount(), 2, FVoice, acc, chunk);
        acc += 2 * done;
        frames -= done;
        if (done == chunk) {
            continue;
        }
        // A step of more than one frame may have passed the window's end already.
        const size_t keep = std::min(static_cast<size_t>(FVoice.Pos >> 32), FStream->FrameCount());
        if (!FStream->Refill(keep)) {
            FPlaying = false; // nothing more decodes: silence instead of spinning
            break;
        }
        FVoice.Pos -= static_cast<uint64_t>(keep) << 32;
    }
    FVoice.GainLeft = target.Left;
    FVoice.GainRight = target.Right;
}
