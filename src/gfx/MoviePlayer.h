#pragma once

#include <memory>
#include <string>

class TAudioMixer;
class TVantorDraw;

// Plays AVI and MPEG movies (any container and codec FFmpeg's libraries decode) into a rectangle
// of the screen board. The movie blocks the frame loop but runs on it: every display frame shows
// the video frame due on the display clock, then presents the board and waits for the next
// frame, so the display keys (F12 reset, closing the window) keep working and a headless run,
// whose clock is virtual, plays the same frames every time. The board keeps the last frame.
class TMoviePlayer {
public:
    // The movie's sound is added to mixer while it plays. Without a mixer the player attaches a
    // mixer of its own to the platform for the playback and afterwards gives the audio device
    // back to the audio facade (or leaves it detached when there is none).
    explicit TMoviePlayer(TAudioMixer* mixer = nullptr);
    ~TMoviePlayer();
    TMoviePlayer(const TMoviePlayer&) = delete;
    TMoviePlayer& operator=(const TMoviePlayer&) = delete;

    // Plays the file scaled to (x, y, width, height) of the board and returns when it has ended.
    // A movie that cannot be opened or decoded is skipped with one line on stderr and false;
    // nothing is drawn and no frame passes then. EVantorDrawReset and EVantorDrawAbort from the
    // frame waits pass through.
    bool Play(TVantorDraw& draw, const std::string& path, int x, int y, int width, int height);

private:
    TAudioMixer* FMixer;
    std::unique_ptr<TAudioMixer> FOwnMixer;
};
