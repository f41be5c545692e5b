#pragma once

class TQorgCommandTable;
struct TCommandWorld;

void RegisterDataCommands(TQorgCommandTable& table, TCommandWorld& world);
