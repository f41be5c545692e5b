/*
 * Checks how asset names become file paths, how the runtime package folder is found and
 * remembered, and how the small ini and file-type helpers behave. Each test that touches files
 * builds its own tree in a temporary folder. Where the per-user settings matter, TSettingsHome
 * redirects them into that folder through an environment variable, so it must exist before the
 * first lookup is made.
 */
#include "engine/AssetLookup.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Points the per-user settings at a temporary folder for one test.
class TSettingsHome {
public:
    // The environment belongs to the whole process, so two of these must not be active on
    // different threads. Create it after the TTempDir: locals are destroyed in reverse order, so
    // the variable is restored before the folder goes.
    explicit TSettingsHome(const TTempDir& dir) {
        // getenv returns a pointer into the environment that a later setenv may invalidate, so the
        // old value is copied into a string before the variable changes.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old)
            FOld = old;
        FHad = old != nullptr;
        setenv("XDG_CONFIG_HOME", (dir.Str() + "config").c_str(), 1);
    }
    ~TSettingsHome() {
        if (FHad)
            setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::string FOld;
    // Tells a variable that was unset from one that was set but empty; the first must be removed
    // again, not set to an empty string.
    bool FHad = false;
};

} // namespace

TEST(TAssetLookup, FindsEveryExtensionInTheGameBeforeThePackage) {
    TTempDir dir;
    TSettingsHome home(dir);
    dir.Write("game/Picture/Both.png");
    dir.Write("rtp/Picture/Both.bmp");
    dir.Write("rtp/Picture/Only.png");
    // The game's xyz must beat the package's bmp: all extensions are tried in the game folder
    // before the package is looked at.
    dir.Write("game/Title/Logo.xyz");
    dir.Write("rtp/Title/Logo.bmp");
    dir.Write("game/Sound/Beep.mp3");
    dir.Write("rtp/Sound/Beep.wav");
    dir.Write("game/chipset/world.PNG");
    dir.Write("game/Music/Case.mid");
    // Differs from the previous file in case alone, so this setup needs a file system that tells
    // the two names apart.
    dir.Write("game/Music/case.mid");
    dir.Write("game/Picture/Sub/Deep.png");
    TAssetLookup lookup(dir.Str() + "game", dir.Str() + "rtp");
    const std::string game = dir.Str() + "game/", rtp = dir.Str() + "rtp/";
    // A backslash inside a name separates folders, as in Sub\Deep. In a name that would climb out
    // or start at the root, the separators become underscores, which leaves one harmless file name
    // inside the asset folder. A miss returns the game path without an extension, while an empty
    // name returns an empty string.
    const struct {
        const char* name;
        const char* folder;
        std::span<const char* const> list;
        std::string expected;
    } cases[] = {
        {"Both", "Picture", ImageExtensions(), game + "Picture/Both.png"},
        {"Only", "Picture", ImageExtensions(), rtp + "Picture/Only.png"},
        {"Logo", "Title", ImageExtensions(), game + "Title/Logo.xyz"},
        // Sounds are wav only: the game's mp3 is never found.
        {"Beep", "Sound", SoundExtensions(), rtp + "Sound/Beep.wav"},
        // Made on a case-insensitive system: folder and name in other letter case.
        {"World", "ChipSet", ImageExtensions(), game + "chipset/world.PNG"},
        // The exact spelling wins over a folded one.
        {"case", "Music", MusicExtensions(), game + "Music/case.mid"},
        {"Sub\\Deep", "Picture", ImageExtensions(), game + "Picture/Sub/Deep.png"},
        {"", "Picture", ImageExtensions(), ""},
        // Missing, and names that would leave the folder: a path in the game that is absent.
        {"Nothing", "Picture", ImageExtensions(), game + "Picture/Nothing"},
        {"..\\..\\rtp\\Picture\\Only", "Picture", ImageExtensions(),
         game + "Picture/.._.._rtp_Picture_Only"},
        {"/etc/passwd", "Picture", ImageExtensions(), game + "Picture/_etc_passwd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookup.FindAssetFile(c.name, c.folder, c.list), c.expected);
    }
}

TEST(TAssetLookup, AdoptsAnRtpFolderBesideTheGameAndRemembersIt) {
    TTempDir dir;
    // Needed here because the lookup writes the package path it finds; without the redirect it
    // would land in the settings of whoever runs the tests.
    TSettingsHome home(dir);
    dir.Write("game/RTP/Picture/P.png");
    {
        // nullopt means no package path was given, so the lookup has to search for one. The inner
        // block ends this object before the second game is opened, which leaves the settings file
        // as the only link between the two.
        TAssetLookup lookup(dir.Str() + "game", std::nullopt);
        EXPECT_EQ(lookup.GetRuntimePackagePath(), dir.Str() + "game/RTP/");
    }
    // The stored value has no trailing slash, although GetRuntimePackagePath returns one.
    EXPECT_EQ(ReadIniValue(UserSettingsFile(), "ORVSTUDIO", "RuntimePackagePath"),
              dir.Str() + "game/RTP");
    // Remembered: another game without an RTP folder finds the same package.
    dir.Write("other/ORV_RT.ini");
    TAssetLookup other(dir.Str() + "other", std::nullopt);
    EXPECT_EQ(other.GetRuntimePackagePath(), dir.Str() + "game/RTP/");
}

// Any nonzero integer turns the flag on, including -1 and 0x10. Section and key match in any
// letter case. A missing file, section or key, or text that is not an integer, gives false.
TEST(TAssetLookup, ReadsTheFullPackageFlag) {
    const struct {
        const char* ini;
        bool full;
    } cases[] = {{nullptr, false},
                 {"[ORV_RT]\nFullPackageFlag=1\n", true},
                 {"[orv_rt]\nfullpackageflag=2\n", true},
                 {"[ORV_RT]\nFullPackageFlag=0\n", false},
                 {"[ORV_RT]\nFullPackageFlag=1abc\n", false}, // not an integer: the default
                 {"[ORV_RT]\nFullPackageFlag=$1\n", true},    // hexadecimal
                 {"[ORV_RT]\nFullPackageFlag=0x10\n", true},
                 {"[ORV_RT]\nFullPackageFlag=$0\n", false},
                 {"[ORV_RT]\nFullPackageFlag=-1\n", true},
                 {"[ORV_RT]\nFullPackageFlag=yes\n", false},
                 {"[Other]\nFullPackageFlag=1\n", false},
                 {"[ORV_RT]\nGameTitle=x\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no file)");
        // A new folder for each case, so the ini of the previous case cannot answer for the one
        // that has no file.
        TTempDir dir;
        if (c.ini) {
            dir.Write("ORV_RT.ini", c.ini);
        }
        EXPECT_EQ(TAssetLookup(dir.Str(), std::nullopt).IsFullPackage(), c.full);
    }
}

// The optional keeps a real 0 apart from text that is no number. Hexadecimal may use all 32 bits,
// so $FFFFFFFF wraps to -1, but $100000000 needs 33 and is refused. Decimal stops at the signed
// range, so 2147483648 fails. One sign at most is allowed, and a trailing space or letter spoils
// the whole text.
TEST(ParseIniInteger, ReadsSignedDecimalAndHexadecimalOnly) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0},
        {"17", 17},
        {"-17", -17},
        {"+5", 5},
        {"$1F", 31},
        {"0xff", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"1abc", std::nullopt},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniInteger(c.text), c.value);
    }
}

TEST(IsRiffFile, LooksAtTheFirstFourBytes) {
    TTempDir dir;
    EXPECT_TRUE(IsRiffFile(dir.Write("a.wav", "RIFF....WAVE")));
    EXPECT_FALSE(IsRiffFile(dir.Write("b.mid", "MThd")));
    // Three bytes are too few to hold the mark, so a short file counts as no match, just like a
    // missing one below.
    EXPECT_FALSE(IsRiffFile(dir.Write("c", "RIF")));
    EXPECT_FALSE(IsRiffFile(dir.Str() + "missing"));
}
