#pragma once

// What the title, game-over and save scene tests share: a headless display with input, a
// painted window skin, fakes of the game around the scenes that log what they are asked, and
// slot files written by our own writer into a temporary game folder.

#include "app/GameMain.h"
#include "data/Catalog.h"
#include "data/LD_Battle.h"
#include "data/LD_Vocabulary.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/DSaveHeader.h"
#include "gfx/PictureBuilders.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "scenes/LS_SaveFile.h"
#include "support/TempDir.h"
#include "ui/GR_System.h"
#include "ui/GameWindows.h"

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace scenes {

using TLog = std::vector<std::string>;

inline const char* SoundName(TSystemSound sound) {
    switch (sound) {
    case TSystemSound::Cursor:
        return "sound cursor";
    case TSystemSound::Decision:
        return "sound decision";
    case TSystemSound::Cancel:
        return "sound cancel";
    case TSystemSound::Buzzer:
        return "sound buzzer";
    }
    return "sound ?";
}

class TFakeWindowHost : public TWindowHost {
public:
    explicit TFakeWindowHost(TLog& log) : FLog(log) {}
    int Scene() const override { return 5; }
    int MessageTransparent() const override { return 0; }
    const TQorBattle& BattleSettings() const override { return battle; }
    const TQorVocabulary& Vocabulary() const override { return words; }
    int32_t Gold() const override { return 0; }
    void PlaySystemSound(TSystemSound sound) override { FLog.push_back(SoundName(sound)); }

    TQorBattle battle;
    TQorVocabulary words;

private:
    TLog& FLog;
};

class TFakeSystem : public TSceneSystemHost {
public:
    explicit TFakeSystem(TLog& log) : FLog(log) {}
    void SetScene(int value) override {
        scene = value;
        FLog.push_back("scene " + std::to_string(value));
    }
    void PlayTitleMusic() override { FLog.push_back("play title music"); }
    void FadeOutMusic(int ms) override { FLog.push_back("fade out music " + std::to_string(ms)); }
    void StopMusic() override { FLog.push_back("stop music"); }
    void ReplayCurrentMusic() override { FLog.push_back("replay current music"); }
    int32_t SaveCount() const override { return saveCount; }
    void SetSaveCount(int32_t count) override {
        saveCount = count;
        FLog.push_back("save count " + std::to_string(count));
    }
    int32_t LastSaveSlot() const override { return lastSaveSlot; }
    void SetLastSaveSlot(int32_t slot) override {
        lastSaveSlot = slot;
        FLog.push_back("last save slot " + std::to_string(slot));
    }
    void RefreshMapEvents() override { FLog.push_back("refresh map events"); }
    void FieldFadeIn() override { FLog.push_back("field fade in"); }

    int scene = -1;
    int32_t saveCount = 0;
    int32_t lastSaveSlot = 1;

private:
    TLog& FLog;
};

class TFakeSaves : public TSaveGameHost {
public:
    TFakeSaves(TLog& log, const TFakeSystem& system) : FLog(log), FSystem(system) {}
    void NewGame() override { FLog.push_back("new game"); }
    bool LoadSlot(int slot) override {
        FLog.push_back("load slot " + std::to_string(slot));
        return loadResult;
    }
    bool SlotLoads(int slot) override {
        FLog.push_back("try slot " + std::to_string(slot));
        return slotLoads;
    }
    // The counter as the save file would store it.
    bool SaveSlot(int slot) override {
        FLog.push_back("save slot " + std::to_string(slot) + " with count " +
                       std::to_string(FSystem.SaveCount()));
        return saveResult;
    }

    bool loadResult = true;
    bool slotLoads = true;
    bool saveResult = true;

private:
    TLog& FLog;
    const TFakeSystem& FSystem;
};

// Restores the program-wide values a test changes.
struct TGlobalsGuard {
    TGameGlobals saved = GameGlobals();
    ~TGlobalsGuard() { GameGlobals() = saved; }
};

// Skin indices with colours of their own.
constexpr uint8_t kSkinBackground = 7; // pixel (0, 32): the screen's background colour
constexpr uint8_t kSkinUpArrow = 9;
constexpr uint8_t kSkinDownArrow = 10;
constexpr uint8_t kSkinWindow = 20; // window background and frame
constexpr int kTextIndexBase = 100;

inline void PaintSkin(TVantorSheet& system) {
    system.SetPaletteEntry(kSkinBackground, 0, 0, 248);
    system.SetPaletteEntry(kSkinUpArrow, 248, 248, 0);
    system.SetPaletteEntry(kSkinDownArrow, 0, 248, 0);
    system.SetPaletteEntry(kSkinWindow, 96, 96, 96);
    system.RebuildColors();
    system.FillRect(TRect::Bounds(0, 0, 64, 32), kSkinWindow);
    system.FillRect(TRect::Bounds(40, 8, 16, 8), kSkinUpArrow);
    system.FillRect(TRect::Bounds(40, 16, 16, 8), kSkinDownArrow);
    system.Row(32)[0] = kSkinBackground;
    // Text colour k: glyph pixels of index kTextIndexBase + k.
    for (int k = 0; k < kTextColorCount; ++k) {
        system.FillRect(TRect::Bounds(16 * (k % 10) + 2, 48 + 16 * (k / 10) + 4, 12, 12),
                        static_cast<uint8_t>(kTextIndexBase + k));
    }
}

// The text colours whose glyphs show in rect of a sheet.
inline std::set<int> TextColours(const TVantorSheet& sheet, TRect rect) {
    std::set<int> colours;
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        for (int x = rect.Left; x < rect.Right; ++x) {
            const int index = sheet.Row(y)[x];
            if (index >= kTextIndexBase && index < kTextIndexBase + kTextColorCount) {
                colours.insert(index - kTextIndexBase);
            }
        }
    }
    return colours;
}

// A slot file: the signature, the summary section and a stand-in for the sections after it.
inline std::string SlotBytes(const TQorgSaveHeader& header) {
    TCatalogWriter w;
    w.WriteCountedString(kSaveDataSignature);
    w.WriteCompressedInteger(kSaveHeaderSection);
    w.WriteSized([&](TCatalogWriter& s) { header.SaveToStream(s); });
    w.WriteCompressedInteger(kSaveHeaderSection + 1);
    w.WriteSized([](TCatalogWriter& s) { s.WriteByte(0); });
    const auto& bytes = w.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

inline TQorgSaveHeader Summary(double timestamp, std::string leader = "Hero") {
    TQorgSaveHeader header;
    header.FTimestamp = timestamp;
    header.FLeaderName = std::move(leader);
    header.FLeaderLevel = 12;
    header.FLeaderHp = 345;
    return header;
}

struct TSceneRig {
    TGlobalsGuard guard;
    TTempDir dir;
    TAssetLookup assets{dir.Str(), dir.Str() + "rtp"};
    TQorSystemGraphic graphic{assets};
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TMultiInput input{draw};
    TLog log;
    TFakeWindowHost host{log};
    TWindowContext context{graphic, input, draw.Board(), host};
    TFakeSystem system{log};
    TFakeSaves saves{log, system};

    TSceneRig() {
        TGameGlobals& g = GameGlobals();
        g.ExeFolder = dir.Str();
        g.ExeReadOnly = false;
        g.SaveFolder = dir.Str();
        g.ShowLogo = false;
        g.ShowTitle = true;
        draw.SetFrameRate(60);
        draw.SetMaxLag(20);
        draw.ResetTiming();
        draw.Board().SetBrightness(0); // as after a game reset
        PaintSkin(graphic.System());
        TQorVocabulary& w = host.words;
        w.NewGameCommand = "NewGame!";
        w.ContinueCommand = "Continue";
        w.TitleQuitCommand = "Quit";
        w.SaveHelpText = "Save where?";
        w.LoadHelpText = "Load which?";
        w.FileText = "File";
        w.LevelShortText = "L";
        w.HpShortText = "H";
    }

    void WriteSlot(int slot, std::string_view bytes) const {
        dir.Write(SlotFileName(slot).substr(dir.Str().size()), bytes);
    }
    void WriteSlot(int slot, const TQorgSaveHeader& header) const {
        WriteSlot(slot, SlotBytes(header));
    }

    // One frame of the main loop for the scene: the input snapshot with these keys pressed
    // (and released again before the scene's own fades poll), then the scene's update.
    template <class TScene> void Frame(TScene& scene, std::initializer_list<TKey> keys = {}) {
        TDeviceState& d = platform.Devices();
        for (TKey key : keys) {
            d.PressedSince.set(KeyIndex(key));
            d.Held.set(KeyIndex(key));
        }
        input.Poll();
        d.Held.reset();
        scene.Update();
    }

    uint16_t FillColour(uint8_t red, uint8_t green, uint8_t blue) const {
        TVantorBoard one(1, 1);
        one.FillRectColor(TRect::Bounds(0, 0, 1, 1), red, green, blue);
        return one.Row(0)[0];
    }
    uint16_t BackgroundColour() const { return FillColour(0, 0, 248); }
    uint16_t Pixel(int x, int y) { return draw.Board().Row(y)[x]; }
};

inline std::string AsString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::vector<uint8_t> TestPalette() {
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        palette.insert(palette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>(3 * i)});
    }
    return palette;
}

// An 8-bit XYZ picture whose every pixel is index, with palette entry i (i, 255 - i, 3 i).
inline std::string SolidXyz(uint16_t width, uint16_t height, uint8_t index) {
    const std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, index);
    return AsString(pictures::MakeXyz(width, height, TestPalette(), pixels));
}

// A face set of 4 x 4 cells of 48 x 48 where cell n is filled with index n + 1.
inline std::string FaceSetXyz() {
    constexpr int kSide = 4 * 48;
    std::vector<uint8_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            pixels[y * kSide + x] = static_cast<uint8_t>(1 + x / 48 + 4 * (y / 48));
        }
    }
    return AsString(pictures::MakeXyz(kSide, kSide, TestPalette(), pixels));
}

} // namespace scenes
