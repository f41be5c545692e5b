/*
 * Keeps the one TAudioHarmony in a function-local static pointer and forwards the free functions
 * to it. Creation fills the pointer and freeing empties it; the forwarding calls in between go
 * through WithFacade, which tests the pointer first. There is no lock here, so the pointer relies
 * on its callers staying on one thread.
 */
#include "audio/Harmony.h"

#include "audio/AudioHarmony.h"

#include <exception>
#include <memory>

namespace {

// Returns a reference, so HarmonyCreate and HarmonyFree can replace the owned object. A facade
// still held at program exit is destroyed with the other statics.
std::unique_ptr<TAudioHarmony>& Instance() {
    static std::unique_ptr<TAudioHarmony> instance;
    return instance;
}

// The null test short-circuits, so operation can use its reference unchecked. A false result
// therefore means either no facade or a failed operation.
template <class F> bool WithFacade(F operation) {
    TAudioHarmony* facade = Instance().get();
    return facade != nullptr && operation(*facade);
}

} // namespace

bool HarmonyCreate(TPlatform& platform) {
    if (Instance()) {
        return false;
    }
    try {
        // If construction throws, the assignment never runs: the pointer stays empty and a later
        // HarmonyCreate can try again.
        Instance() = std::make_unique<TAudioHarmony>(platform);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool HarmonyFree() {
    if (!Instance()) {
        return false;
    }
    Instance().reset();
    return true;
}

bool HarmonySetSoundFont(const std::string& path) {
    return WithFacade([&](TAudioHarmony& h) {
        h.SetSoundFont(path);
        // True says only that a facade took the path; the font is not checked here.
        return true;
    });
}

bool HarmonyOpenMidi() {
    return WithFacade([](TAudioHarmony& h) { return h.OpenMidi(); });
}
bool HarmonyCloseMidi() {
    return WithFacade([](TAudioHarmony& h) { return h.CloseMidi(); });
}
bool HarmonyOpenWave() {
    return WithFacade([](TAudioHarmony& h) { return h.OpenWave(); });
}
bool HarmonyCloseWave() {
    return WithFacade([](TAudioHarmony& h) { return h.CloseWave(); });
}
bool HarmonyPlayMusic(const std::string& file) {
    return WithFacade([&](TAudioHarmony& h) { return h.PlayMusic(file); });
}
bool HarmonyFadeInMusic(int ms) {
    return WithFacade([&](TAudioHarmony& h) { return h.FadeIn(ms); });
}
bool HarmonyFadeOutMusic(int ms) {
    return WithFacade([&](TAudioHarmony& h) { return h.FadeOut(ms); });
}
bool HarmonySetMusicVolume(int volume) {
    return WithFacade([&](TAudioHarmony& h) { return h.SetVolume(volume); });
}
bool HarmonySetMusicTempo(int tempo) {
    return WithFacade([&](TAudioHarmony& h) { return h.SetTempo(tempo); });
}
bool HarmonySetMusicBalance(int balance) {
    return WithFacade([&](TAudioHarmony& h) { return h.SetBalance(balance); });
}
bool HarmonyStopMusic() {
    return WithFacade([](TAudioHarmony& h) { return h.StopMusic(); });
}
bool HarmonyIsMusicPlaying() {
    return WithFacade([](TAudioHarmony& h) { return h.IsMusicPlaying(); });
}
bool HarmonyMusicLooped() {
    return WithFacade([](TAudioHarmony& h) { return h.MusicLooped(); });
}
int HarmonyMusicPosition() {
    TAudioHarmony* facade = Instance().get();
    return facade != nullptr ? facade->MusicPosition() : 0;
}
bool HarmonyPlaySound(const std::string& file, int volume, int tempo, int balance) {
    return WithFacade([&](TAudioHarmony& h) { return h.PlaySound(file, volume, tempo, balance); });
}
bool HarmonyStopSounds() {
    return WithFacade([](TAudioHarmony& h) { return h.StopSounds(); });
}
bool HarmonyReserveSound(const std::string& file) {
    return WithFacade([&](TAudioHarmony& h) { return h.ReserveSound(file); });
}
bool HarmonyReleaseSound(const std::string& file) {
    return WithFacade([&](TAudioHarmony& h) { return h.ReleaseSound(file); });
}

TAudioHarmony* HarmonyInstance() {
    // The pointer is borrowed and dangles after HarmonyFree.
    return Instance().get();
}
