// Sheet and object bookkeeping of the field-object layer.
#include <gtest/gtest.h>

#include "datakit/sprite_sheet_writer.h"
#include "field_fixture.h"
#include "support/temp_dir.h"

namespace {

using field_test::FlatMapDesc;
using field_test::LayerFixture;
using field_test::MakeSheetData;

// The counts show which call took effect. 5 survives the later request for 10 and 3 survives the
// request for 8, so a table in use is neither replaced nor resized. Freeing brings the count to 0
// and the pointer to null, after which AllocObjects(10) works again.
TEST(ObjectLayer, TablesAreAllocatedOnce) {
    FieldObjectLayer layer;
    layer.AllocObjects(5);
    layer.AllocObjects(10);
    EXPECT_EQ(layer.objectCount, 5);
    layer.AllocSheets(3);
    layer.AllocSheets(8);
    EXPECT_EQ(layer.sheetCount, 3);
    layer.FreeAllObjects();
    layer.FreeAllSheets();
    EXPECT_EQ(layer.objectCount, 0);
    EXPECT_EQ(layer.objects, nullptr);
    layer.AllocObjects(10);
    EXPECT_EQ(layer.objectCount, 10);
}

TEST(ObjectLayer, PlacingAndRemoving) {
    LayerFixture f(FlatMapDesc(2, 2), 4, 0x20);
    f.SetPlainSheet(0, 16);
    f.SetPlainSheet(1, 20);
    FieldObjectLayer& l = f.layer;
    l.PlaceObject(0, 2);
    EXPECT_TRUE(l.IsObjectReady(2));
    // Sheet 1 is loaded, so only the fact that object 2 is already in use can refuse this call.
    l.PlaceObject(1, 2);
    EXPECT_EQ(l.GetObjectSheet(2), 0) << "placing an object in use changes nothing";
    l.PlaceObject(9, 3);
    EXPECT_FALSE(l.IsObjectReady(3)) << "a sheet past the table";
    l.PlaceObject(3, 3);
    EXPECT_FALSE(l.IsObjectReady(3)) << "a sheet not loaded";
    EXPECT_EQ(l.GetObjectSheet(400), 0xFFFF);

    l.SetPosition(1, 2, 3, 2);
    l.SetFacing(0.5f, -1, 2);
    l.objects[2].flags |= OBJECT_MOVING;
    l.RemoveObject(2);
    EXPECT_FALSE(l.IsObjectReady(2));
    f32 x = 0, y = 0, z = 0, fx = 0, fz = 0;
    l.GetPosition(&x, &y, &z, 2);
    l.GetFacing(&fx, &fz, 2);
    // The position given above was 1, 2 and 3, so a sum of 6 means RemoveObject left it alone.
    EXPECT_EQ(x + y + z, 6);
    EXPECT_EQ(fx, 0.5f);
    EXPECT_EQ(fz, -1);
    EXPECT_TRUE(l.objects[2].flags & OBJECT_MOVING) << "removing keeps the moving bit";

    // The map's people follow the bases.
    l.SetMapSheetBase(1);
    // A map number is added to its base: sheet 0 becomes sheet 1, and person 1 becomes object 6.
    // The size call takes the same person number, so it finds sheet 1 with its width of 20.
    l.SetMapObjectBase(5);
    l.PlaceMapObject(0, 1);
    EXPECT_EQ(l.GetObjectSheet(6), 1);
    u8 w = 0, h = 0;
    l.GetMapObjectSize(&w, &h, 1);
    EXPECT_EQ(w, 20);
    // 0xFFF0 + 0x20 is 0x10010, which cut to 16 bits would be 0x10. That object has to stay
    // unplaced.
    l.SetMapObjectBase(0xFFF0);
    l.PlaceMapObject(0, 0x20); // the sum does not fit in 16 bits
    EXPECT_FALSE(l.IsObjectReady(0x10)) << "the sum is not wrapped into the table";
    // With base 0, person 2 is the object 2 removed above with its moving bit set. It was placed
    // from sheet 0, hence the width of 16. Person 4 was never placed, and its zero replaces the 16
    // still held in w.
    l.SetMapObjectBase(0);
    l.GetMapObjectSize(&w, &h, 2);
    EXPECT_EQ(w, 16) << "a person removed while walking still has its size";
    l.GetMapObjectSize(&w, &h, 4);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(ObjectLayer, AnimationSetters) {
    LayerFixture f(FlatMapDesc(2, 2));
    // Animations of 5, 4 and 6 steps, and one without steps.
    std::vector<AnimationStep> five(5, AnimationStep{0, 1});
    // The list order gives the animation numbers used below: 0 has five steps, 1 has four, 2 has
    // six and 3 has none.
    f.SetSheet(0, MakeSheetData(16, 32,
                                {five, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, std::vector<AnimationStep>(6), {}}));
    FieldObjectLayer& l = f.layer;
    l.PlaceObject(0, 1);
    struct {
        const char* name;
        u8 to;
        u8 step, tick; // expected
    } cases[] = {{"to 4 steps from step 5 restarts", 1, 0, 0}, {"to 6 steps from step 5 keeps it", 2, 4, 1}};
    for (const auto& c : cases) {
        // Each case starts from animation 0, step index 4, tick 1. Four steps end at index 3, so
        // step and tick both go back to 0; six steps still contain index 4, so both are kept. The
        // tick is written last so that neither setter before it can change it.
        l.SetAnimation(0, 1);
        l.SetAnimationStep(4, 1);
        l.objects[1].tick = 1;
        l.SetAnimationKeepStep(c.to, 1);
        u8 a = 0, s = 0, t = 0;
        l.GetAnimationState(&a, &s, &t, 1);
        EXPECT_EQ(a, c.to) << c.name;
        EXPECT_EQ(s, c.step) << c.name;
        EXPECT_EQ(t, c.tick) << c.name;
    }
    l.SetAnimation(9, 1);
    EXPECT_EQ(l.objects[1].animation, 2) << "an animation the sheet lacks is refused";
    l.SetAnimation(3, 1);
    l.SetAnimationStep(0, 1);
    EXPECT_EQ(l.objects[1].step, 0);
    l.objects[1].tick = 2;
    l.SetAnimationStep(0, 1);
    EXPECT_EQ(l.objects[1].tick, 2) << "no step exists in an animation without steps";
    u8 s = 77;
    // Nothing is written for object 99, so the 77 put in beforehand survives. Outputs the caller
    // does not want are passed as null.
    l.GetAnimationState(nullptr, &s, nullptr, 99);
    EXPECT_EQ(s, 77);
}

TEST(ObjectLayer, SheetsLoadFromTheCharaFolder) {
    test_support::TempDir dir;
    datakit::SpriteSheetDesc desc;
    desc.cellWidth = 12;
    desc.frames = {{0, 0, 16, 32}};
    desc.animations = {{0, {{0, 0}}}};
    ASSERT_TRUE(datakit::WriteSpriteSheet(dir.File("npc_00.krc"), desc));

    datakit::MapDesc m = FlatMapDesc(2, 2);
    // These names carry no extension, while LoadSheet below is given the whole file name. With a
    // sheet base of 5 they land in sheets 5, 6 and 7.
    m.sheets = {"npc_00", "nobody", "../npc_00"};
    LayerFixture f(m, 8);
    FieldObjectLayer& l = f.layer;
    l.SetCharaDirectory(dir.path().c_str());
    l.SetMapSheetBase(5);
    l.LoadSheet("npc_00.krc", 0);
    l.LoadMapSheets();
    EXPECT_EQ(l.sheets[0].data.cellWidth, 12);
    EXPECT_EQ(l.sheets[5].data.cellWidth, 12);
    for (u16 sheet : {6, 7}) {
        // Missing, or a name that would leave the folder: loaded and empty.
        EXPECT_TRUE(l.sheets[sheet].flags & SHEET_LOADED) << sheet;
        EXPECT_EQ(l.sheets[sheet].data.frameCount, 0) << sheet;
    }
    // A second load of a loaded sheet does nothing.
    l.sheets[0].data.cellWidth = 99;
    // The file holds a width of 12, so the 99 would be overwritten if the sheet were read again.
    l.LoadSheet("npc_00.krc", 0);
    EXPECT_EQ(l.sheets[0].data.cellWidth, 99);

    EXPECT_EQ(l.LoadedSheet(5), &l.sheets[5]) << "a loaded sheet is lent where the layer keeps it";
    EXPECT_EQ(l.LoadedSheet(3), nullptr);
    l.FreeSheet(5);
    EXPECT_EQ(l.sheets[5].flags, 0u);
}

TEST(ObjectLayer, ObjectsOfFreedSheetsAreNotReady) {
    LayerFixture f(FlatMapDesc(2, 2));
    f.SetPlainSheet(1, 16);
    f.Place(0, 1, 10, 0, 10);
    EXPECT_TRUE(f.layer.IsObjectReady(0));
    f.layer.FreeAllSheets();
    EXPECT_FALSE(f.layer.IsObjectReady(0));
    // The ones make the check meaningful: MoveObject has to write zeros for an object that is not
    // ready, not just leave the output as it was.
    f32 out[3] = {1, 1, 1};
    const f32 step[3] = {2, 0, 0};
    f.layer.MoveObject(out, step, 1, 0);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);
    // Nothing is compared after the draws. They pass by returning, although the sheet of object 0
    // has been freed.
    f.layer.DrawObject(0);
    f.layer.DrawShadow(0);
}

} // namespace
