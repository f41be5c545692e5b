#include "game/LGD_Picture.h"

#include "engine/AssetLookup.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int kWavePeriod = 32;

// Saved reals may hold anything: NaN becomes 0 and huge values stop far beyond any board, so the
// conversion is always defined. Halves round to even.
double RoundReal(double value) {
    if (!(value == value)) {
        return 0;
    }
    return std::nearbyint(std::clamp(value, -1e9, 1e9));
}

int RoundInt(double value) {
    return static_cast<int>(RoundReal(value));
}

// 255 for 0 percent, 0 for 100.
int OpacityOf(double transparency) {
    return RoundInt(255 - transparency * 255 / 100);
}

// The rotation's byte angle: the rounded angle taken mod 256.
uint8_t AngleByte(double angle) {
    return static_cast<uint8_t>(static_cast<int64_t>(RoundReal(std::fmod(angle, 256.0))) & 0xFF);
}

// Reads past one record: chunks up to the closing 00.
void SkipRecord(TCatalogReader& reader) {
    for (;;) {
        if (reader.ReadCompressedInteger() == 0) {
            return;
        }
        const auto length = static_cast<uint32_t>(reader.ReadCompressedInteger());
        reader.ReadBytes(length);
    }
}

} // namespace

TQorgPictureItem::TQorgPictureItem(int32_t id, TAssetLookup& assets)
    : TCatalogItem(id), FAssets(assets) {
    Clear();
}

void TQorgPictureItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", FName, true);
    d.Float(2, "BaseX", FBaseX, 0);
    d.Float(3, "BaseY", FBaseY, 0);
    d.Float(4, "X", FX, 0);
    d.Float(5, "Y", FY, 0);
    d.Boolean(6, "ScrollsWithMap", FScrollsWithMap, false);
    d.Float(7, "Zoom", FZoom, 100);
    d.Float(8, "TopTransparency", FTopTransparency, 0);
    d.Boolean(9, "ColorKey", FColorKey, false);
    d.Float(11, "Red", FRed, 100);
    d.Float(12, "Green", FGreen, 100);
    d.Float(13, "Blue", FBlue, 100);
    d.Float(14, "Gray", FGray, 100);
    d.Integer(15, "Effect", FEffect, 0);
    d.Float(16, "EffectPower", FEffectPower, 0);
    d.Float(18, "BottomTransparency", FBottomTransparency, 0);
    d.Float(31, "TargetX", FTargetX, 0);
    d.Float(32, "TargetY", FTargetY, 0);
    d.Integer(33, "TargetZoom", FTargetZoom, 100);
    d.Integer(34, "TargetTop", FTargetTop, 0);
    d.Integer(35, "TargetBottom", FTargetBottom, 0);
    d.Integer(41, "TargetRed", FTargetRed, 100);
    d.Integer(42, "TargetGreen", FTargetGreen, 100);
    d.Integer(43, "TargetBlue", FTargetBlue, 100);
    d.Integer(44, "TargetGray", FTargetGray, 100);
    d.Integer(46, "TargetPower", FTargetPower, 0);
    d.Integer(51, "MoveFrames", FMoveFrames, 0);
    d.Float(52, "Angle", FAngle, 0);
    d.Integer(53, "WavePhase", FWavePhase, 0);
}

void TQorgPictureItem::Show(const TPictureShow& show) {
    FName = show.Name;
    FBaseX = FX = FTargetX = show.X;
    FBaseY = FY = FTargetY = show.Y;
    FScrollsWithMap = show.ScrollsWithMap;
    FZoom = FTargetZoom = show.Zoom;
    FTopTransparency = FTargetTop = show.Top;
    FBottomTransparency = FTargetBottom = show.Bottom;
    FColorKey = show.ColorKey;
    FRed = FTargetRed = show.Red;
    FGreen = FTargetGreen = show.Green;
    FBlue = FTargetBlue = show.Blue;
    FGray = FTargetGray = show.Gray;
    FEffect = show.Effect;
    FEffectPower = FTargetPower = show.Effect == kPictureEffectNone ? 0 : show.Power;
    FMoveFrames = 0;
    FAngle = 0;
    FWavePhase = 0;
    LoadImage();
}

void TQorgPictureItem::MoveTo(const TPictureMove& move) {
    if (FScrollsWithMap) {
        // What an earlier move has not yet covered is kept on top of the new target.
        FBaseX = FX;
        FBaseY = FY;
        FTargetX = move.X + (FTargetX - FX);
        FTargetY = move.Y + (FTargetY - FY);
    } else {
        FTargetX = move.X;
        FTargetY = move.Y;
    }
    FTargetZoom = move.Zoom;
    FTargetTop = move.Top;
    FTargetBottom = move.Bottom;
    FTargetRed = move.Red;
    FTargetGreen = move.Green;
    FTargetBlue = move.Blue;
    FTargetGray = move.Gray;
    if (move.Effect == FEffect && move.Effect != kPictureEffectNone) {
        FTargetPower = move.Power;
    } else if (FEffect == kPictureEffectWave && move.Effect == kPictureEffectNone) {
        FTargetPower = 0; // the wave dies down
    } else if (FEffect == kPictureEffectRotation && move.Effect == kPictureEffectNone) {
        FEffect = kPictureEffectNone; // the rotation finishes its turn in Update
    } else if (move.Effect != kPictureEffectNone) {
        FEffect = move.Effect;
        FEffectPower = FTargetPower = move.Power;
    }
    FMoveFrames = move.Frames;
}

void TQorgPictureItem::Erase() {
    FName.clear();
    FTopSheet.FreePixels();
    FBottomSheet.FreePixels();
}

void TQorgPictureItem::Update() {
    if (FMoveFrames > 0) {
        --FMoveFrames;
    }
    const double b = std::max(FMoveFrames, 0) + 1.0;
    FX += (FTargetX - FX) / b;
    FY += (FTargetY - FY) / b;
    FZoom += (FTargetZoom - FZoom) / b;
    FTopTransparency += (FTargetTop - FTopTransparency) / b;
    FBottomTransparency += (FTargetBottom - FBottomTransparency) / b;
    FRed += (FTargetRed - FRed) / b;
    FGreen += (FTargetGreen - FGreen) / b;
    FBlue += (FTargetBlue - FBlue) / b;
    FGray += (FTargetGray - FGray) / b;
    switch (FEffect) {
    case kPictureEffectNone: {
        // A rotation told to stop keeps turning until it is back at its starting angle, and
        // while the move still lasts longer than one turn.
        const int power = RoundInt(FEffectPower);
        if (power != 0) {
            const int m = 256 / power;
            if (m < FMoveFrames || FAngle > 0) {
                FAngle = std::fmod(FAngle, 256.0) + FEffectPower;
                if (m >= FMoveFrames && FAngle >= 256) {
                    FAngle = 0;
                }
            }
        }
        break;
    }
    case kPictureEffectRotation:
        FEffectPower += (FTargetPower - FEffectPower) / b;
        FAngle += FEffectPower;
        break;
    case kPictureEffectWave:
        FEffectPower += (FTargetPower - FEffectPower) / b;
        FWavePhase = static_cast<int32_t>(static_cast<uint32_t>(FWavePhase) + 8u);
        break;
    default:
        break;
    }
}

void TQorgPictureItem::Draw(TVantorBoard& board, int shakeX, int shakeY,
                            const TScreenFlash& flash) {
    if (!HasImage()) {
        return;
    }
    const int red = RoundInt(FRed), green = RoundInt(FGreen), blue = RoundInt(FBlue);
    const int gray = RoundInt(FGray);
    const int cx = RoundInt(FX) + shakeX, cy = RoundInt(FY) + shakeY;
    const double zoom = FZoom / 100;
    const TRect source = FTopSheet.BoundsRect();
    const int w = source.Width(), h = source.Height();
    const double hw = w / 2.0, hh = h / 2.0;
    const uint8_t angle = AngleByte(FAngle);
    // rows: those the sheet holds (all of them without the colour key). Only the turned draw is
    // given just those rows: it maps each screen pixel back to the picture, so sampling fewer
    // rows skips the cleared half without moving a pixel.
    // The halves share their palette and tone: the top works the colour cache out for both.
    FTopSheet.ScreenTone().SetAll(red, green, blue, gray, flash.Red, flash.Green, flash.Blue,
                                  flash.Level, true);
    const bool turned =
        FEffect != kPictureEffectWave && (FEffect != kPictureEffectNone || angle != 0);
    // The sheet's colours and opacity for drawing; false when it is fully transparent, which
    // leaves every pixel as it was.
    const auto ready = [&](TVantorSheet& sheet, double transparency) {
        const int opacity = OpacityOf(transparency);
        if (opacity <= 0) {
            return false;
        }
        if (&sheet != &FTopSheet) {
            sheet.AdoptColors(FTopSheet);
        }
        sheet.SetOpacity(opacity);
        return true;
    };
    const auto drawSheet = [&](TVantorSheet& sheet, double transparency, TRect rows) {
        if (!ready(sheet, transparency)) {
            return;
        }
        if (FEffect == kPictureEffectWave) {
            board.DrawWaver(cx, cy, sheet, source, hw, hh, zoom, FWavePhase & 0xFF, kWavePeriod,
                            RoundReal(FEffectPower * 4));
        } else if (!turned) {
            board.DrawZoomed(cx, cy, sheet, source, hw, hh, zoom);
        } else {
            board.DrawRotated(cx, cy, sheet, rows, w / 2, h / 2 - rows.Top, angle, zoom);
        }
    };
    if (!FColorKey) {
        drawSheet(FTopSheet, FTopTransparency, source);
        return;
    }
    if (turned && ready(FTopSheet, FTopTransparency) && ready(FBottomSheet, FBottomTransparency)) {
        // Both halves in one pass: every screen pixel maps back to one of them.
        board.DrawRotatedHalves(cx, cy, FTopSheet, FBottomSheet, h / 2, source, w / 2, h / 2, angle,
                                zoom);
        return;
    }
    drawSheet(FTopSheet, FTopTransparency, {0, 0, w, h / 2});
    drawSheet(FBottomSheet, FBottomTransparency, {0, h / 2, w, h});
}

void TQorgPictureItem::LoadImage() {
    // Freed first: a sheet that fails to load keeps its old size, which would draw as a block.
    FTopSheet.FreePixels();
    FBottomSheet.FreePixels();
    if (FName.empty()) {
        return;
    }
    FTopSheet.SetAutoSize(true);
    FTopSheet.LoadFromFile(FAssets.FindAssetFile(FName, "Picture", ImageExtensions()), false);
    FTopSheet.SetTransparent(FColorKey);
    FBottomSheet = FTopSheet;
    if (FColorKey && HasImage()) {
        const int w = FTopSheet.Width(), h = FTopSheet.Height();
        FBottomSheet.FillRect({0, 0, w, h / 2}, 0);
        FTopSheet.FillRect({0, h / 2, w, h}, 0);
    }
}

void TQorgPictureItem::Follow(double dx, double dy) {
    if (!FScrollsWithMap) {
        return;
    }
    FBaseX += dx;
    FX += dx;
    FTargetX += dx;
    FBaseY += dy;
    FY += dy;
    FTargetY += dy;
}

void TQorgPictureItem::MapScrolledRight(int d) {
    Follow(-d / 16.0, 0);
}

void TQorgPictureItem::MapScrolledLeft(int d) {
    Follow(d / 16.0, 0);
}

void TQorgPictureItem::MapScrolledDown(int d) {
    Follow(0, -d / 16.0);
}

void TQorgPictureItem::MapScrolledUp(int d) {
    Follow(0, d / 16.0);
}

TQorgPicture::TQorgPicture(TAssetLookup& assets)
    : TCatalogOf(
          [&assets](int32_t id) -> std::unique_ptr<TCatalogItem> {
              return std::make_unique<TQorgPictureItem>(id, assets);
          },
          kAssertPicture) {
    Reset();
}

TQorgPictureItem& TQorgPicture::ItemAt(int slot) {
    if (slot < 1 || slot > kPictureSlots) {
        throw std::runtime_error(kAssertPicture);
    }
    return FindOrAdd(slot);
}

void TQorgPicture::Reset() {
    for (int slot = 1; slot <= kPictureSlots; ++slot) {
        FindOrAdd(slot);
    }
}

void TQorgPicture::UpdateAll() {
    for (int slot = 1; slot <= kPictureSlots; ++slot) {
        ItemAt(slot).Update();
    }
}

void TQorgPicture::DrawAll(TVantorBoard& board, int shakeX, int shakeY, const TScreenFlash& flash) {
    for (int slot = 1; slot <= kPictureSlots; ++slot) {
        ItemAt(slot).Draw(board, shakeX, shakeY, flash);
    }
}

void TQorgPicture::EraseAll() {
    for (int slot = 1; slot <= kPictureSlots; ++slot) {
        ItemAt(slot).Erase();
    }
}

void TQorgPicture::MapScrolledRight(int d) {
    for (int slot = 1; slot <= kPictureSlots; ++slot) {
        ItemAt(slot).MapScrolledRight(d);
    }
}

void TQorgPicture::MapScrolledLeft(int d) {
    for (int slot = 1; slot <= kPictureSlots; ++slot) {
        ItemAt(slot).MapScrolledLeft(d);
    }
}

void TQorgPicture::MapScrolledDown(int d) {
    for (int slot = 1; slot <= kPictureSlots; ++slot) {
        ItemAt(slot).MapScrolledDown(d);
    }
}

void TQorgPicture::MapScrolledUp(int d) {
    for (int slot = 1; slot <= kPictureSlots; ++slot) {
        ItemAt(slot).MapScrolledUp(d);
    }
}

void TQorgPicture::LoadFromStream(TCatalogReader& reader) {
    Clear();
    try {
        Reset();
        // Each stored picture takes at least its id and the record's 00.
        const size_t count = reader.ReadCount(2);
        for (size_t n = 0; n < count; ++n) {
            const int32_t id = reader.ReadCompressedInteger();
            if (id >= 1 && id <= kPictureSlots) {
                FindOrAdd(id).LoadFromStream(reader);
            } else {
                // Not a slot the game can use: read past it, so the list stays at 50.
                SkipRecord(reader);
            }
        }
    } catch (...) {
        Clear();
        throw;
    }
}
