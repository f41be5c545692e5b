/*
 * Stores a switch's name, its one field, as chunk 1.
 */
#include "data/LD_Switch.h"

void TQorSwitchItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
}
