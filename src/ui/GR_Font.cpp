#include "ui/GR_Font.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <iconv.h>
#include <set>
#include <strings.h>
#include <vector>
#include FT_FREETYPE_H

namespace {

constexpr int kCell = 12;
// Row of the baseline inside the cell: the Gulim bitmaps have ascent 10 and descent 2, and the
// other faces are set on the same line so mixed texts stay level.
constexpr int kBaseline = 10;
constexpr int kHalfFacePixels = 11; // the half-width face's caps are then 8 pixels, like Gulim's
constexpr int kOutlinePixels = 12;

// The Debian places of the 12-pixel Gulim bitmaps (xfonts-baekmuk). Fontconfig refuses bitmap
// faces without a Unicode map, so they are opened by path.
constexpr const char* kGulimBitmapFiles[] = {
    "/usr/share/fonts/X11/75dpi/gulim12.pcf.gz",
    "/usr/share/fonts/X11/misc/gulim12.pcf.gz",
    "/usr/share/fonts/X11/100dpi/gulim12.pcf.gz",
};
constexpr char kHalfFamily[] = "DejaVu Sans Mono";
constexpr char kGulimOutlineFamily[] = "UnDotum";
constexpr char kGungseoFamily[] = "UnGungseo";
constexpr char kAnyMonospace[] = "monospace";

struct TLibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct TFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct TPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct TConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using TLibraryPtr = std::unique_ptr<FT_LibraryRec_, TLibraryDeleter>;
using TFacePtr = std::unique_ptr<FT_FaceRec_, TFaceDeleter>;
using TPatternPtr = std::unique_ptr<FcPattern, TPatternDeleter>;
using TConfigPtr = std::unique_ptr<FcConfig, TConfigDeleter>;

struct TIconvHandle {
    iconv_t Handle = reinterpret_cast<iconv_t>(-1);
    TIconvHandle() : Handle(iconv_open("UTF-32LE", "CP949")) {}
    ~TIconvHandle() {
        if (Valid()) {
            iconv_close(Handle);
        }
    }
    TIconvHandle(const TIconvHandle&) = delete;
    TIconvHandle& operator=(const TIconvHandle&) = delete;
    bool Valid() const { return Handle != reinterpret_cast<iconv_t>(-1); }
};

struct TFace {
    TFacePtr Face;
    std::string File;
    bool Bitmap = false; // code points are the font's own (KS X 1001 row and column)
};

// The file fontconfig gives for a family; exact tells whether that family was found or only
// a stand-in.
std::string MatchFontFile(FcConfig* config, const char* family, bool& exact) {
    exact = false;
    if (!config) {
        return {};
    }
    TPatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family)));
    if (!pattern) {
        return {};
    }
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TPatternPtr match(FcFontMatch(config, pattern.get(), &result));
    if (!match) {
        return {};
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) {
        return {};
    }
    FcChar8* found = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &found) == FcResultMatch; ++i) {
        if (strcasecmp(reinterpret_cast<const char*>(found), family) == 0) {
            exact = true;
        }
    }
    return reinterpret_cast<const char*>(file);
}

} // namespace

struct TQorFont::TImpl {
    // One face chain and its glyphs per font choice.
    struct TSet {
        bool Opened = false;
        TFace Wide;    // choice 0: the Gulim bitmaps
        TFace Half;    // single bytes
        TFace Outline; // everything else
        // nullptr: not rendered yet. The deque keeps addresses as it grows.
        std::vector<const TGlyph*> Slot = std::vector<const TGlyph*>(0x10000, nullptr);
        std::deque<TGlyph> Glyphs;
    };

    TLibraryPtr Library;
    // A configuration of our own rather than fontconfig's shared default, which is never freed.
    TConfigPtr Config;
    bool ConfigLoaded = false;
    TIconvHandle Converter;
    TSet Sets[2];
    std::set<std::string> Logged;

    TImpl() {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) == 0) {
            Library.reset(library);
        }
    }

    void LogOnce(const std::string& line) {
        if (Logged.insert(line).second) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    TFace OpenFile(const std::string& file, int pixels) {
        TFace face;
        FT_Face raw = nullptr;
        if (!Library || file.empty() || FT_New_Face(Library.get(), file.c_str(), 0, &raw) != 0) {
            return face;
        }
        face.Face.reset(raw);
        face.File = file;
        if (FT_IS_SCALABLE(raw)) {
            FT_Select_Charmap(raw, FT_ENCODING_UNICODE);
            FT_Set_Pixel_Sizes(raw, 0, pixels);
        } else {
            face.Bitmap = true;
            if (raw->num_fixed_sizes > 0) {
                FT_Select_Size(raw, 0);
            }
            if (raw->num_charmaps > 0) {
                FT_Set_Charmap(raw, raw->charmaps[0]);
            }
        }
        return face;
    }

    // A named family, or any monospace face in its place (logged once).
    TFace OpenFamily(const char* family, int pixels) {
        if (!ConfigLoaded) {
            ConfigLoaded = true;
            Config.reset(FcInitLoadConfigAndFonts());
        }
        bool exact = false;
        std::string file = MatchFontFile(Config.get(), family, exact);
        if (!exact) {
            bool anyExact = false;
            file = MatchFontFile(Config.get(), kAnyMonospace, anyExact);
            LogOnce(std::string("font ") + family + " not found; using " +
                    (file.empty() ? std::string("no font") : file));
        }
        TFace face = OpenFile(file, pixels);
        if (!face.Face && !file.empty()) {
            LogOnce("font " + file + " cannot be opened");
        }
        return face;
    }

    void Open(int set) {
        TSet& s = Sets[set];
        if (s.Opened) {
            return;
        }
        s.Opened = true;
        if (set == 0) {
            for (const char* file : kGulimBitmapFiles) {
                std::error_code ec;
                if (std::filesystem::exists(file, ec)) {
                    s.Wide = OpenFile(file, kCell);
                    if (s.Wide.Face) {
                        break;
                    }
                }
            }
            if (!s.Wide.Face) {
                LogOnce("12-pixel Gulim bitmaps (gulim12.pcf.gz) not found; using an outline "
                        "font");
            }
            s.Outline = OpenFamily(kGulimOutlineFamily, kOutlinePixels);
        } else {
            s.Outline = OpenFamily(kGungseoFamily, kOutlinePixels);
        }
        // Gungseo's Latin letters are too wide for a 6-pixel cell, so both choices share the
        // half-width face.
        s.Half = OpenFamily(kHalfFamily, kHalfFacePixels);
    }

    // The Unicode code point of one CP949 character; 0 when it does not convert.
    uint32_t ToUnicode(uint16_t code) {
        if (code < 0x80) {
            return code;
        }
        if (!Converter.Valid()) {
            return 0;
        }
        char in[2];
        size_t inLeft = 0;
        if (code >= 0x100) {
            in[0] = static_cast<char>(code >> 8);
            in[1] = static_cast<char>(code & 0xFF);
            inLeft = 2;
        } else {
            in[0] = static_cast<char>(code);
            inLeft = 1;
        }
        unsigned char out[8] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        iconv(Converter.Handle, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(Converter.Handle, &inPtr, &inLeft, &outPtr, &outLeft);
        if (done == static_cast<size_t>(-1) || inLeft != 0 || outLeft > sizeof(out) - 4) {
            return 0;
        }
        return out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
    }

    // Renders the character into a cell of the given width; false when the face lacks it.
    static bool Render(const TFace& face, uint32_t charCode, int width, TGlyph& glyph) {
        if (!face.Face || charCode == 0) {
            return false;
        }
        FT_Face f = face.Face.get();
        const FT_UInt index = FT_Get_Char_Index(f, charCode);
        if (index == 0) {
            return false;
        }
        if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) !=
            0) {
            return false;
        }
        const FT_Bitmap& bitmap = f->glyph->bitmap;
        const int w = static_cast<int>(bitmap.width);
        const int h = static_cast<int>(bitmap.rows);
        // Keep the glyph inside its cell: a wide outline glyph is moved left, a tall one up.
        int left = f->glyph->bitmap_left;
        if (left + w > width) {
            left = std::max(0, width - w);
        }
        left = std::max(0, left);
        int top = (face.Bitmap ? static_cast<int>(f->size->metrics.ascender >> 6) : kBaseline) -
                  f->glyph->bitmap_top;
        if (top + h > kCell) {
            top = kCell - h;
        }
        top = std::max(0, top);
        for (int i = 0; i < h && top + i < kCell; ++i) {
            const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(i) * bitmap.pitch;
            for (int j = 0; j < w && left + j < kCell; ++j) {
                bool ink = false;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    ink = ((row[j >> 3] >> (7 - (j & 7))) & 1) != 0;
                } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    ink = row[j] >= 128;
                }
                if (ink) {
                    glyph.Rows[top + i] |= static_cast<uint16_t>(1u << (left + j));
                }
            }
        }
        return true;
    }

    TGlyph Make(int set, uint16_t code) {
        Open(set);
        TSet& s = Sets[set];
        TGlyph glyph;
        const bool wide = code >= 0x100;
        const int width = wide ? kCell : kCell / 2;
        if (wide && s.Wide.Face) {
            const int lead = code >> 8, trail = code & 0xFF;
            if (lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE &&
                Render(s.Wide, static_cast<uint32_t>((lead - 0x80) << 8 | (trail - 0x80)), width,
                       glyph)) {
                return glyph;
            }
        }
        const uint32_t unicode = ToUnicode(code);
        if (unicode < 0x21 || unicode == 0x7F) {
            return glyph; // spaces and control bytes
        }
        if (!wide && Render(s.Half, unicode, width, glyph)) {
            return glyph;
        }
        Render(s.Outline, unicode, width, glyph);
        return glyph;
    }

    const TGlyph& Glyph(int set, uint16_t code) {
        TSet& s = Sets[set];
        const TGlyph*& slot = s.Slot[code];
        if (!slot) {
            slot = &s.Glyphs.emplace_back(Make(set, code));
        }
        return *slot;
    }
};

TQorFont::TQorFont() : FImpl(std::make_unique<TImpl>()) {}

TQorFont::~TQorFont() = default;

void TQorFont::SetChoice(int choice) {
    FChoice = choice == 0 ? 0 : 1;
}

const TGlyph& TQorFont::Glyph(uint16_t code) {
    return FImpl->Glyph(FChoice, code);
}

std::string TQorFont::FaceFiles() {
    FImpl->Open(FChoice);
    const TImpl::TSet& s = FImpl->Sets[FChoice];
    std::string files;
    for (const TFace* face : {&s.Wide, &s.Half, &s.Outline}) {
        if (face->Face) {
            files += (files.empty() ? "" : " ") + face->File;
        }
    }
    return files;
}
