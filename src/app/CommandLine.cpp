/*
 * Turns the program's arguments into a TCommandLine and holds the help text. ParseCommandLine
 * sorts each argument into an option or a positional word and leaves the meaning of the positional
 * words to its caller. Input it cannot understand ends in EUsageError, while ParseInteger reports
 * failure with an empty result.
 */
#include "app/CommandLine.h"

#include "engine/AssetLookup.h"

#include <cctype>
#include <string>

namespace {

// Signs and blanks are refused along with other non-digits, and the limit of 18 digits keeps
// stoull from overflowing. Zero is accepted. The option name serves only the message.
uint64_t ParseCount(const std::string& option, const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18) {
        throw EUsageError(option + " needs a whole number, not '" + text + "'");
    }
    return std::stoull(text);
}

} // namespace

// The test for empty text comes first because front and back need at least one character. The
// casts to unsigned char keep isspace defined for bytes above 127.
std::optional<int32_t> ParseInteger(const std::string& text) {
    // Leading and trailing blanks are not allowed, as with the ordinary conversion; the rest is
    // the ini files' integer rule.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        std::isspace(static_cast<unsigned char>(text.back()))) {
        return std::nullopt;
    }
    return ParseIniInteger(text);
}

// One pass from left to right. A repeated option replaces its earlier value, except --screenshot,
// which adds to a list.
TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine line;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only a double dash starts an option, so "-5" is positional. After a lone "--" everything
        // is positional, even "--window".
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            line.Positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Split at the first equals sign only, so "--game=/a=b" gives the value "/a=b". "--game="
        // counts as having a value, an empty one.
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // Called only by options that take a value, so in "--window TestPlay" the second word
        // stays positional. Without an equals sign it takes the next argument whatever it looks
        // like, and moves i on so that the loop does not read it again.
        auto needValue = [&]() -> const std::string& {
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    throw EUsageError(name + " needs a value");
                }
                value = args[++i];
                hasValue = true;
            }
            return value;
        };
        // A switch is on by being present, so "--window=1" is an error rather than a silent guess.
        auto flag = [&](bool& target) {
            if (hasValue) {
                throw EUsageError(name + " takes no value");
            }
            target = true;
        };
        if (name == "--game") {
            line.GameFolder = needValue();
        } else if (name == "--rtp") {
            line.RtpFolder = needValue();
        } else if (name == "--window") {
            flag(line.Window);
        } else if (name == "--headless") {
            flag(line.Headless);
        } else if (name == "--frames") {
            line.Frames = ParseCount(name, needValue());
        } else if (name == "--input") {
            line.InputFile = needValue();
        } else if (name == "--screenshot") {
            const std::string& shot = needValue();
            // Cut at the first colon, so the file name may contain more: "10:C:/a.png" is frame 10
            // and file "C:/a.png". An empty frame part is refused by ParseCount.
            const size_t colon = shot.find(':');
            if (colon == std::string::npos || colon + 1 == shot.size()) {
                throw EUsageError("--screenshot needs FRAME:FILE, not '" + shot + "'");
            }
            line.Screenshots.emplace_back(ParseCount(name, shot.substr(0, colon)),
                                          shot.substr(colon + 1));
        } else if (name == "--dump-state") {
            line.DumpState = needValue();
        } else if (name == "--seed") {
            // Digits alone are a number, anything else a file name, so a recording named "123" has
            // to be given as "./123". Each branch clears the other field, so after "--seed 7
            // --seed a.txt" only SeedFile is set.
            const std::string& text = needValue();
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
                line.SeedFile = text; // a recording, which names its seed
                line.Seed.reset();
            } else {
                const uint64_t seed = ParseCount(name, text);
                // 4294967295 is the largest seed that survives the cast below; 4294967296 would
                // become 0.
                if (seed > 0xFFFFFFFFu) {
                    throw EUsageError("--seed takes a 32-bit number or a recording");
                }
                line.Seed = static_cast<uint32_t>(seed);
                line.SeedFile.reset();
            }
        } else if (name == "--record") {
            line.RecordFile = needValue();
        } else if (name == "--audio-out") {
            line.AudioOut = needValue();
        } else if (name == "--help") {
            flag(line.Help);
        } else if (name == "--version") {
            flag(line.Version);
        } else {
            // A mistyped option stops the start instead of being taken for a positional word.
            throw EUsageError("unknown option " + name);
        }
    }
    // Tested after the loop so that the order of the two options does not matter.
    if (line.RecordFile && line.InputFile) {
        throw EUsageError("--record plays from the real devices and cannot take --input");
    }
    return line;
}

// A raw string, so line breaks and quotes appear as typed. Nothing ties it to the code: a new
// option in ParseCommandLine or a new name in the input format must be added here by hand.
std::string UsageText() {
    return R"(usage: orv-player [OPTIONS] [TestPlay|BattleTest] [HideTitle] [Window]
                  [TROOP FORMATION CONDITION TERRAIN]

Plays the game in the folder given by --game, else the game in the current
folder, else the bundled demo game. Without "Window" (or --window) the game
starts full screen.

Game arguments (as the editor passes them):
  TestPlay            test play: F9 debug scene, F10 halts events, Ctrl walks
                      through walls, Shift skips message typing
  BattleTest          a battle test; TROOP FORMATION CONDITION TERRAIN follow
  HideTitle           no title picture and no title music
  Window              start in a window

Options:
  --game DIR          the game folder
  --rtp DIR           the runtime package folder (else $ORV_RTP, else the
                      remembered one, else a folder RTP beside the game)
  --window            start in a window
  --headless          no window, no audio device; a virtual clock that advances
                      one frame interval per frame
  --frames N          end normally after N frames
  --input FILE        scripted input: lines "F BUTTON ..." or "F-G BUTTON ...";
                      buttons Down Left Right Up Decision Cancel MouseLeft
                      MouseRight ShiftKey CtrlKey Digit0..Digit9 Plus Minus
                      Multiply Divide Decimal, keys F4 F5 F9 F10 F12
  --screenshot N:FILE after frame N, write the screen as a PNG (repeatable)
  --dump-state FILE   at exit, write the game state as JSON
  --seed N            seed the random numbers with N; given a recording instead
                      of N, the seed it was made with
  --record FILE       write the session's input to FILE in the --input format,
                      with its seed: --headless --input FILE --seed FILE plays
                      it back frame for frame (attach it to a bug report)
  --audio-out FILE    headless: render the sound to a WAV file
  --help              this text
  --version           the version

Keys: arrows move, Z/Space/Enter decide, X/Esc cancel, F4 or Alt+Enter full
screen, F5 window size, F12 restart; a game pad works as well.

Settings (~/.config/orv-player/settings.ini, section [ORVSTUDIO]):
  RuntimePackagePath  the runtime package folder
  SoundFont           a General MIDI SoundFont for MIDI music (else
                      $ORV_SOUNDFONT, else the TimGM6mb SoundFont)
Saves are written into the game folder, or into
~/.local/share/orv-player/GAME/ when the game folder is not writable.

Exit codes: 0 normal end, 1 the game stopped on an error (shown in a message
box), 2 a command line or input script that cannot be understood.
)";
}
