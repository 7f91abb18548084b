// The game's own field-object layer as start-up leaves it: it finds the
// sheets in the game's "chara" folder and makes their textures on the
// game's device, in the slots of the field's plan.
#include <gtest/gtest.h>

#include "datakit/sprite_sheet_writer.h"
#include "field/field_object_layer.h"
#include "graphics/graphics_device.h"
#include "support/game_fixture.h"

namespace {

TEST(FieldStartup, TheLayerReadsTheGamesCharaFolder) {
    test_support::GameFixture game;
    datakit::SpriteSheetBuilder builder(16, 32);
    builder.AddFrame(datakit::SpritePicture{16, 32, std::vector<u8>(16 * 32 * 4, 255)});
    builder.SetAnimation(0, {{0, 0}});
    datakit::SpriteSheetDesc desc;
    ASSERT_TRUE(builder.Build(&desc));
    std::vector<u8> bytes = datakit::SpriteSheetBytes(desc);
    ASSERT_TRUE(game.dir.Write("chara/pc_0.krc", std::string(bytes.begin(), bytes.end())));
    game.Start();
    ASSERT_FALSE(game.shell.Ended());

    FieldObjectLayer& l = fieldObjectLayer;
    EXPECT_EQ(l.map, &fieldMap);
    EXPECT_EQ(l.billboardQuadBase, 6);
    EXPECT_EQ(l.mapSheetBase, 5);
    EXPECT_EQ(l.mapObjectBase, 5);
    graphicsDevice.AllocQuads(8);
    graphicsDevice.AllocWorldQuads(8);
    l.SetTextureQuadBase(1);
    l.AllocSheets(1);
    l.LoadSheet("pc_0.krc", 0);
    EXPECT_EQ(l.sheets[0].data.frameCount, 1);
    EXPECT_NEAR(l.sheets[0].textureWidth, 32 * 0.99999f, 1e-4) << "the texture was made on the game's device";
    u32 width = 0;
    graphicsDevice.GetQuadTextureSize(&width, nullptr, 1);
    EXPECT_EQ(width, 32u) << "the packed sheet image";
    l.FreeAllSheets();
    graphicsDevice.GetQuadTextureSize(&width, nullptr, 1);
    EXPECT_EQ(width, 0u) << "freeing the sheet releases its texture";
}

} // namespace
