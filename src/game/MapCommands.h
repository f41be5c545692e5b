#pragma once

class TQorgCommandTable;
struct TCommandWorld;

void RegisterMapCommands(TQorgCommandTable& table, TCommandWorld& world);
