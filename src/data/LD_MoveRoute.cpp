/*
 * Converts move routes between stored bytes, command records and JSON. Commands is the working
 * form; Data and DataSize hold the encoded form, which is filled by reading or by EncodeData and
 * released once decoded. After loading, DecodeData turns the bytes into commands, and before
 * saving EncodeData rebuilds bytes and size from them. The argument lists of the encoder, the
 * decoder and the two JSON functions must agree for every code.
 */
#include "data/LD_MoveRoute.h"

#include "data/CatalogJson.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using json = nlohmann::json;

constexpr char kRouteErrorText[] = "move route";

[[noreturn]] void FailJson(const std::string& key, const std::string& what) {
    throw std::runtime_error("JSON move command \"" + key + "\": " + what);
}

int32_t IntFromJson(const json& j, const std::string& key) {
    return Int32FromJson(j, "move command", key);
}

} // namespace

// Commands follow each other without a length or separator, so the decoder finds the next one only
// by reading exactly the arguments written here, in the same order.
void EncodeMoveCommands(std::span<const TQorMoveRouteItem> commands, TCatalogWriter& writer) {
    for (const TQorMoveRouteItem& c : commands) {
        writer.WriteCompressedInteger(c.Code);
        switch (c.Code) {
        case kMoveSwitchOn:
        case kMoveSwitchOff:
            writer.WriteCompressedInteger(c.Value);
            break;
        case kMoveChangeGraphic:
            writer.WriteCountedString(c.Name);
            writer.WriteCompressedInteger(c.Index);
            break;
        case kMovePlaySound:
            writer.WriteCountedString(c.SoundName);
            writer.WriteCompressedInteger(c.Volume);
            writer.WriteCompressedInteger(c.Tempo);
            writer.WriteCompressedInteger(c.Balance);
            break;
        // Any other code is written alone; argument fields set on such a command are not stored.
        default:
            break;
        }
    }
}

std::vector<uint8_t> EncodeMoveCommands(std::span<const TQorMoveRouteItem> commands) {
    TCatalogWriter writer;
    EncodeMoveCommands(commands, writer);
    return writer.TakeBytes();
}

std::vector<TQorMoveRouteItem> DecodeMoveCommands(std::span<const uint8_t> bytes) {
    TCatalogReader reader(bytes, kRouteErrorText);
    std::vector<TQorMoveRouteItem> commands;
    while (!reader.AtEnd()) {
        // The reference stays valid for this pass because the vector grows again only at the next
        // command. Arguments the code does not take keep the record's initial values.
        TQorMoveRouteItem& c = commands.emplace_back();
        c.Code = reader.ReadCompressedInteger();
        switch (c.Code) {
        case kMoveSwitchOn:
        case kMoveSwitchOff:
            c.Value = reader.ReadCompressedInteger();
            break;
        case kMoveChangeGraphic:
            c.Name = reader.ReadCountedString();
            c.Index = reader.ReadCompressedInteger();
            break;
        case kMovePlaySound:
            c.SoundName = reader.ReadCountedString();
            c.Volume = reader.ReadCompressedInteger();
            c.Tempo = reader.ReadCompressedInteger();
            c.Balance = reader.ReadCompressedInteger();
            break;
        default:
            break;
        }
    }
    return commands;
}

json MoveCommandToJson(const TQorMoveRouteItem& c) {
    // Only the arguments that belong to the code are added, since MoveCommandFromJson rejects any
    // others.
    json out = {{"code", c.Code}};
    switch (c.Code) {
    case kMoveSwitchOn:
    case kMoveSwitchOff:
        out["value"] = c.Value;
        break;
    case kMoveChangeGraphic:
        out["name"] = TextToJson(c.Name);
        out["index"] = c.Index;
        break;
    case kMovePlaySound:
        out["soundName"] = TextToJson(c.SoundName);
        out["volume"] = c.Volume;
        out["tempo"] = c.Tempo;
        out["balance"] = c.Balance;
        break;
    default:
        break;
    }
    return out;
}

TQorMoveRouteItem MoveCommandFromJson(const json& j) {
    if (!j.is_object() || !j.contains("code")) {
        throw std::runtime_error("JSON move command: not an object with \"code\"");
    }
    TQorMoveRouteItem c;
    // The code is read ahead of the loop because it decides which keys are legal, and the library
    // iterates keys in sorted order: "balance" would come before "code".
    c.Code = IntFromJson(j["code"], "code");
    // A missing argument is accepted and keeps the record's initial value, while a key that does
    // not fit the code fails.
    for (const auto& [key, value] : j.items()) {
        if (key == "code") {
            continue;
        }
        const bool switchCode = c.Code == kMoveSwitchOn || c.Code == kMoveSwitchOff;
        if (switchCode && key == "value") {
            c.Value = IntFromJson(value, key);
        } else if (c.Code == kMoveChangeGraphic && key == "name") {
            c.Name = TextFromJson(value);
        } else if (c.Code == kMoveChangeGraphic && key == "index") {
            c.Index = IntFromJson(value, key);
        } else if (c.Code == kMovePlaySound && key == "soundName") {
            c.SoundName = TextFromJson(value);
        } else if (c.Code == kMovePlaySound && key == "volume") {
            c.Volume = IntFromJson(value, key);
        } else if (c.Code == kMovePlaySound && key == "tempo") {
            c.Tempo = IntFromJson(value, key);
        } else if (c.Code == kMovePlaySound && key == "balance") {
            c.Balance = IntFromJson(value, key);
        } else {
            FailJson(key, "not an argument of code " + std::to_string(c.Code));
        }
    }
    return c;
}

// ---- TQorMoveRouteDataChunk

void TQorMoveRouteDataChunk::Read(TCatalogReader& reader, size_t length) {
    // Only the raw bytes are kept here; decoding waits for DecodeData, which also needs DataSize.
    const auto bytes = reader.ReadBytes(length);
    FOwner->Data.assign(bytes.begin(), bytes.end());
}

void TQorMoveRouteDataChunk::Write(TCatalogWriter& writer) const {
    // Writes the bytes as last encoded, so EncodeData must have run after the latest change to
    // Commands.
    writer.WriteBytes(FOwner->Data);
}

void TQorMoveRouteDataChunk::Clear() {
    // Both forms are emptied, so that neither can bring back the old route.
    FOwner->Data.clear();
    FOwner->Commands.clear();
}

json TQorMoveRouteDataChunk::ToJson() const {
    json out = json::array();
    // Taken from Commands and not from Data, which is empty once a route has been decoded.
    for (const TQorMoveRouteItem& c : FOwner->Commands) {
        out.push_back(MoveCommandToJson(c));
    }
    return out;
}

void TQorMoveRouteDataChunk::FromJson(const json& j) {
    if (!j.is_array()) {
        throw std::runtime_error("JSON move route: \"Data\" is not an array");
    }
    // Collected in a local list first: if one command fails, the exception leaves the route's
    // present commands as they were.
    std::vector<TQorMoveRouteItem> commands;
    commands.reserve(j.size());
    for (const json& c : j) {
        commands.push_back(MoveCommandFromJson(c));
    }
    FOwner->Commands = std::move(commands);
    // The size chunk is taken before this one; the commands decide both.
    FOwner->EncodeData();
}

// ---- TQorMoveRoute

void TQorMoveRoute::Describe(TCatalogDescriber& d) {
    // Bound on each call, so the chunk acts on the route being described and not on one it was
    // bound to earlier.
    FDataChunk.Bind(*this);
    d.Integer(11, "DataSize", DataSize, 0);
    d.Custom(12, "Data", FDataChunk);
    d.Boolean(21, "Repeat", Repeat, true);
    d.Boolean(22, "Skippable", Skippable, false);
}

void TQorMoveRoute::AfterLoad() {
    DecodeData();
}

void TQorMoveRoute::BeforeSave() {
    EncodeData();
}

// Meant to run once for each filling of Data: a second call would find no bytes and replace
// Commands with an empty list.
void TQorMoveRoute::DecodeData() {
    // A size beyond the bytes stored reads only those bytes.
    const size_t size = std::min(static_cast<size_t>(std::max<int32_t>(DataSize, 0)), Data.size());
    // With 6 bytes stored, a DataSize of 10 decodes 6, one of 4 decodes the first 4, and a
    // negative one decodes none.
    Commands = DecodeMoveCommands(std::span<const uint8_t>(Data).first(size));
    // Swapping with a temporary releases the memory, which clear() would keep as capacity.
    std::vector<uint8_t>().swap(Data); // the commands count from here on; saving encodes them
}

// Commands stay in place, so the route remains usable after saving, and DataSize always follows
// from the new bytes.
void TQorMoveRoute::EncodeData() {
    Data = EncodeMoveCommands(Commands);
    DataSize = static_cast<int32_t>(Data.size());
}

bool TQorMoveRoute::SameCommands(const TQorMoveRoute& other) const {
    return std::ranges::equal(Commands, other.Commands,
                              [](const auto& a, const auto& b) { return a.Code == b.Code; });
}
