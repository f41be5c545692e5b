#pragma once

#include "engine/GameScenes.h"

#include <memory>
#include <span>
#include <string>

class TGameObjects;
class TQorgSystem;
class TVantorDraw;

// The state summary of unattended runs, as JSON: the frame counters, switches and variables, the
// party and its actors, the screen, and each scene's own part. system and objects are absent
// when the start failed.
void WriteStateDump(const std::string& path, TVantorDraw& draw, TQorgSystem* system,
                    TGameObjects* objects,
                    std::span<const std::unique_ptr<TQorScene>, kSceneCount> scenes);
