/*
 * Keeps the run's one TGameGlobals, built on first use and shared.
 */
#include "engine/GameGlobals.h"

TGameGlobals& GameGlobals() {
    static TGameGlobals globals;
    return globals;
}
