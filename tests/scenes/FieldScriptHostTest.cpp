#include "scenes/FieldScriptHost.h"

#include "data/DataBaseObj.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "ui/GameWindows.h"
#include "ui/MessageWindow.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class TNoNames final : public TMessageParty {
public:
    std::string ActorName(int) override { return ""; }
    int LeaderId() override { return 0; }
    int ScreenY() override { return 0; }
};

struct TPageRig {
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TMultiInput input{draw};
    TQorDataBase database;
    TAssetLookup assets{"/nonexistent-orv-assets/", std::string()};
    THarmonyAudio audio;
    TQorgSystem system{database, assets, draw, audio};
    TNoNames names;
    TWindowContext context{system.SystemGraphic(), input, draw.Board(), system.WindowHost()};
    TQorMessageWindow window{context, system.MessageSettings(), names, false};
    TQorMessagePool pool;
};

} // namespace

TEST(MovePooledPage, FillsOnePageFromThePool) {
    const struct {
        std::vector<std::string> pool;
        std::vector<std::string> page; // lines in the window
        int left;                      // lines still pooled
        bool shown;
    } cases[] = {
        {{"a", "b"}, {"a", "b"}, 0, true},
        // An empty entry ends the page once it has a line, and is used up.
        {{"a", "", "b"}, {"a"}, 1, true},
        // Leading empty entries are skipped.
        {{"", "", "a"}, {"a"}, 0, true},
        // Four lines at most.
        {{"1", "2", "3", "4", "5"}, {"1", "2", "3", "4"}, 1, true},
        // Nothing but page ends: the window closes again.
        {{"", ""}, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pool));
        TPageRig rig;
        for (const auto& line : c.pool) {
            rig.pool.Push(line);
        }
        EXPECT_EQ(MovePooledPage(rig.pool, rig.window), c.shown);
        EXPECT_EQ(rig.window.Lines(), c.page);
        EXPECT_EQ(rig.pool.Count(), c.left);
    }
}
