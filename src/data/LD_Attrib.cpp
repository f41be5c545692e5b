/*
 * Ties each attribute field to its chunk id and default, and maps a rank number to its rate: with
 * the defaults, rank 1 gives 200 and rank 5 gives 0.
 */
#include "data/LD_Attrib.h"

void TQorAttribItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.Byte(2, "AttribType", AttribType);
    d.Integer(11, "RateA", RateA, 300);
    d.Integer(12, "RateB", RateB, 200);
    d.Integer(13, "RateC", RateC, 100);
    d.Integer(14, "RateD", RateD, 50);
    d.Integer(15, "RateE", RateE, 0);
}

int32_t TQorAttribItem::RateFor(int rank) const {
    switch (rank) {
    case 0:
        return RateA;
    case 1:
        return RateB;
    case 2:
        return RateC;
    case 3:
        return RateD;
    case 4:
        return RateE;
    default:
        return 0;
    }
}
