#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text form of records and lists, for tools. Field names come from each record's chunk
// table; a key the writer would leave out may be missing (it then takes the writer's default).
// Reserved keys: "id" (list items), "__unknown" (chunks the record does not know, by id, as hex)
// and "__raw" (the record's own bytes, kept when the writer would not give them back; they are
// built as they are while the fields beside them are unchanged, and an edited field fails the
// build with its name rather than being overridden).
nlohmann::json RecordToJson(TCatalogBaseItem& record);
void RecordFromJson(TCatalogBaseItem& record, const nlohmann::json& json);
// An array of item objects, each with its "id".
nlohmann::json CatalogToJson(TCatalog& list);
void CatalogFromJson(TCatalog& list, const nlohmann::json& json);
// One entry of such an array, for lists of other shapes: the item's "id" and its fields.
nlohmann::json ItemToJson(TCatalogItem& item);
int32_t ItemIdFromJson(const nlohmann::json& entry); // throws without a usable "id"
void ItemFromJson(TCatalogBaseItem& item, const nlohmann::json& entry);

// A CP949 text as a JSON string, or as {"hex": "..."} when it would not survive the conversion.
nlohmann::json TextToJson(std::string_view cp949);
std::string TextFromJson(const nlohmann::json& json);

// A 32-bit integer of a JSON form; anything else throws "JSON <what> "<key>": ...".
int32_t Int32FromJson(const nlohmann::json& json, std::string_view what, const std::string& key);

// Where two JSON forms first differ, as a path of keys and indexes ("skills[2].Name"); empty
// when they are equal.
std::string JsonFirstDifference(const nlohmann::json& a, const nlohmann::json& b);

std::string BytesToHex(std::span<const uint8_t> bytes);
std::vector<uint8_t> HexToBytes(std::string_view hex); // throws on a malformed string
