/*
 * Maps a variable's record to its single string chunk, number 1.
 */
#include "data/LD_Variable.h"

void TQorVariableItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
}
