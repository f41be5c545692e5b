#include "data/LD_CmnEvent.h"

TQorCommonEventItem::TQorCommonEventItem(int32_t id) : TQorBaseEventPageItem(id) {
    Clear();
}

void TQorCommonEventItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.Byte(11, "Trigger", Trigger, kTriggerCall);
    d.Boolean(12, "SwitchCondition", SwitchCondition, false);
    d.Integer(13, "SwitchId", SwitchId, 1);
    // Unlike map event pages, an empty script's size 4 is the one left out here.
    FScriptChunk.Bind(ScriptSize, ScriptData, Script);
    d.Integer(21, "ScriptSize", ScriptSize, 4);
    d.Custom(22, "ScriptData", FScriptChunk);
}
