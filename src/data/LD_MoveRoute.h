#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <vector>

// Move command codes that carry arguments; every other code is the code alone.
inline constexpr int32_t kMoveSwitchOn = 32;      // Value: the switch
inline constexpr int32_t kMoveSwitchOff = 33;     // Value: the switch
inline constexpr int32_t kMoveChangeGraphic = 34; // Name, Index: character set and character
inline constexpr int32_t kMovePlaySound = 35;     // SoundName, Volume, Tempo, Balance

// One move command. Fields the code does not carry stay 0 or empty and are not stored.
struct TQorMoveRouteItem {
    int32_t Code = 0;
    int32_t Value = 0;
    std::string Name{};
    int32_t Index = 0;
    std::string SoundName{};
    int32_t Volume = 0;
    int32_t Tempo = 0;
    int32_t Balance = 0;

    bool operator==(const TQorMoveRouteItem&) const = default;
};

// The move command encoding: commands back to back, to the end of the bytes.
void EncodeMoveCommands(std::span<const TQorMoveRouteItem> commands, TCatalogWriter& writer);
std::vector<uint8_t> EncodeMoveCommands(std::span<const TQorMoveRouteItem> commands);
// A command that runs past the end of the bytes is a read error.
std::vector<TQorMoveRouteItem> DecodeMoveCommands(std::span<const uint8_t> bytes);

// The text form: {"code": 1}, {"code": 32, "value": 5}, {"code": 34, "name": "...", "index": 0},
// {"code": 35, "soundName": "...", "volume": 100, "tempo": 100, "balance": 50}. Missing keys are 0
// or empty; a key the code does not carry is an error.
nlohmann::json MoveCommandToJson(const TQorMoveRouteItem& command);
TQorMoveRouteItem MoveCommandFromJson(const nlohmann::json& json);

class TQorMoveRoute;

// Chunk 12 of a move route: the encoded commands, shown in JSON as the decoded list.
class TQorMoveRouteDataChunk : public TCatalogCustomChunk {
public:
    void Bind(TQorMoveRoute& owner) { FOwner = &owner; }

    void Read(TCatalogReader& reader, size_t length) override;
    void Write(TCatalogWriter& writer) const override;
    bool IsDefault() const override { return false; } // dynamic data: always written
    void Clear() override;
    nlohmann::json ToJson() const override;
    void FromJson(const nlohmann::json& json) override;

private:
    TQorMoveRoute* FOwner = nullptr; // set by each Describe, so copies of the route stay right
};

// A route of move commands, stored encoded (DataSize bytes of Data). Loading decodes them into
// Commands and lets Data go; saving encodes Commands into both again. Commands is what counts.
class TQorMoveRoute : public TCatalogBaseItem {
public:
    TQorMoveRoute() { Clear(); }

    void Describe(TCatalogDescriber& d) override;
    void AfterLoad() override;
    void BeforeSave() override;

    // Same number of commands with the same codes in the same order; arguments are not compared.
    bool SameCommands(const TQorMoveRoute& other) const;
    // Commands from Data (its first DataSize bytes) and back.
    void DecodeData();
    void EncodeData();

    int32_t DataSize = 0;
    std::vector<uint8_t> Data;
    bool Repeat = true;     // start again after the last command
    bool Skippable = false; // pass over a move that cannot be made instead of retrying it
    std::vector<TQorMoveRouteItem> Commands;

private:
    TQorMoveRouteDataChunk FDataChunk;
};
