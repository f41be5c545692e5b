#include "game/DataCommands.h"

void RegisterDataCommands(TQorgCommandTable& /*table*/, TCommandWorld& /*world*/) {}
