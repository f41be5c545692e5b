// The event script and move command decoders from raw bytes. A read error is a correct outcome;
// what decodes must encode into bytes that decode to the same lines or commands.
#include "data/LD_Event.h"
#include "data/LD_MoveRoute.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    TQorEventScriptList script;
    bool scriptRead = true;
    try {
        script.Decode(bytes);
    } catch (const std::runtime_error&) {
        scriptRead = false;
    }
    if (scriptRead) {
        TQorEventScriptList again;
        again.Decode(script.Encode()); // an error here is a bug: no catch
        if (!(again == script)) {
            __builtin_trap();
        }
    }
    std::optional<std::vector<TQorMoveRouteItem>> commands;
    try {
        commands = DecodeMoveCommands(bytes);
    } catch (const std::runtime_error&) {
    }
    if (commands && DecodeMoveCommands(EncodeMoveCommands(*commands)) != *commands) {
        __builtin_trap();
    }
    return 0;
}
