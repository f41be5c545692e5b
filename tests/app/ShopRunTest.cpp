// End to end: the scenes that windows make up, in the player binary, headless.

#include "data/DataBaseObj.h"
#include "data/LD_Switch.h"
#include "support/GameFolder.h"
#include "support/PlayerProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

TEST(ShopRun, F9InTestPlayOpensTheDebugSceneAgainOnlyOnceItWasLetGo) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteMinimalGame(dir, "game", 5, 5);
    TQorDataBase database;
    database.Switches().Fill(20);
    database.SaveToFile(game + "/ORV_RT.ldb");
    // New game; F9 held over two frames opens the scene; switch 1 is turned on and the scene
    // left while F9 is held again, so it closes only when F9 is let go; then it opens once more.
    dir.Write("keys.txt", "60 Decision\n80 Decision\n100 Decision\n120 Decision\n"
                          "200-201 F9\n210 Decision\n220 Decision\n230 Cancel\n"
                          "240-260 F9\n250 Cancel\n300-301 F9\n");
    const struct {
        int frames;
        int scene; // at the end
    } cases[] = {{280, 0}, {360, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const std::string dump = dir.Str() + "state.json";
        const auto result = RunPlayer(
            {"--headless", "--game", game, "--frames", std::to_string(c.frames), "--seed", "1",
             "--input", dir.Str() + "keys.txt", "--dump-state", dump, "TestPlay", "HideTitle"});
        ASSERT_EQ(result.ExitCode, 0) << result.Output;
        const auto state = nlohmann::json::parse(ReadFile(dump));
        EXPECT_EQ(state["frames"], c.frames) << "every frame passed";
        EXPECT_EQ(state["scene"], c.scene);
        EXPECT_TRUE(state["switches"][0]);
        EXPECT_EQ(state["scenes"].contains("debug"), c.scene == 8);
    }
}
