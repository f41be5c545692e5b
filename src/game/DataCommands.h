#pragma once

class TQorgCommandTable;
struct TCommandWorld;

// The event commands of messages, switches, variables, timers, gold, items, the party, the
// actors and the flow of a script (branches, labels, loops, erase event, comments). The world
// must outlive the table: the commands keep it.
void RegisterDataCommands(TQorgCommandTable& table, TCommandWorld& world);
