#include "game/MapCommands.h"

void RegisterMapCommands(TQorgCommandTable& /*table*/, TCommandWorld& /*world*/) {}
