// Field frames of the map view, headless: the camera, the cells of ordinary
// maps of 16 to 255 cells a side drawn in rings, and the world map's 63 x 63
// square, each with the ground box, then present. The map's files are made
// before the loop, as map entry loads them.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_drawing.h"
#include "datakit/gamedata_writer.h"
#include "datakit/model_writer.h"
#include "datakit/packed_files.h"
#include "field/map_view.h"
#include "gamedata/game_data_loader.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"
#include "support/test_window.h"

namespace {

// Floor tiles everywhere, a wall ring, and every seventh cell a block on
// its tile, turned by its position.
datakit::MapDesc BigMap(u8 cellShift, u8 size) {
    datakit::MapDesc desc;
    desc.sizeX = desc.sizeZ = size;
    desc.cellShift = cellShift;
    desc.cameraType = 2;
    desc.cameraValues = {0, 160, static_cast<u16>(-200), 0, 0, 0};
    desc.groundTexture = "gnd_00";
    desc.textures = {"tex_00", "tex_01"};
    desc.models = {"mdl_00", "mdl_01"};
    for (u32 x = 0; x < size; ++x)
        for (u32 z = 0; z < size; ++z) {
            datakit::CellDesc cell;
            bool border = x == 0 || z == 0 || x + 1 == size || z + 1 == size;
            cell.layers.push_back(border ? std::array<u8, 4>{2, 0, 2, 0} : std::array<u8, 4>{1, 0, 1, 0});
            if (!border && (x * 64 + z) % 7 == 0)
                cell.layers.push_back({2, 0, 2, static_cast<u8>((x + z) & 3)});
            desc.cells.push_back(cell);
        }
    return desc;
}

struct MapScene {
    test_support::TempDir dir{"vostrelane-bench"};
    Screen view;
    MapRecord map{};
    bool ready = false;

    MapScene() {
        mainWindow = test_support::CreateTestWindow();
        if (!mainWindow) return;
        gameLoop.fullScreen = 0;
        windowSettings.showCommand = platform::SW_HIDE;
        view.SetGraphicsDevice(&graphicsDevice);
        if (!view.InitDevice(mainWindow)) return;
        dir.Write("grp/.keep", "");
        dir.Write("polygon/.keep", "");
        datakit::WritePackedFile(dir.File("grp/gnd_00.kgf"),
                                 test_support::Picture(64, 64, 4, 0x405080FF, 0x6080C0FF));
        datakit::WritePackedFile(dir.File("grp/tex_00.kgf"),
                                 test_support::Picture(16, 16, 4, 0x2A6A2AFF, 0x3C8C3CFF));
        datakit::WritePackedFile(dir.File("grp/tex_01.kgf"),
                                 test_support::Picture(16, 16, 4, 0x404040FF, 0x9A6A4AFF));
        datakit::WriteModel(dir.File("polygon/mdl_00.kpf"), datakit::FlatTileModel(32));
        datakit::WriteModel(dir.File("polygon/mdl_01.kpf"), datakit::BlockModel(32, 40, 32));
        view.SetGrpDir((dir.path() + "grp").c_str());
        view.SetPolygonDir((dir.path() + "polygon").c_str());
        view.SetGroundQuads(0, 0);
        view.SetMapTextureBase(5);
        view.SetMapMeshBase(0);
        ready = true;
    }

    void Enter(u8 cellShift, u8 size) {
        GraphicsDevice& g = graphicsDevice;
        view.SetMapRecord(nullptr);
        map = {};
        g.ReleaseQuads();
        g.ReleaseWorldQuads();
        g.ReleaseMeshSlots();
        map = datakit::MakeMapRecord(BigMap(cellShift, size));
        view.SetMapRecord(&map);
        g.AllocQuads(16);
        view.LoadMapTextures();
        g.AllocWorldQuads(16);
        view.BuildGroundBox();
        g.AllocMeshSlots(2);
        view.LoadMapModels();
        g.SetLightDiffuse(1, 1, 1);
        g.SetLightDirection(1, -1, 1);
        g.SetAmbient(0xFF303030);
    }

    void Frame(f32 x, f32 z) {
        GraphicsDevice& g = graphicsDevice;
        g.BeginScene();
        view.UpdateFieldCamera(x, 16, z, 0, 0);
        g.SetDrawMode(DRAW_MODE_3D_LIT);
        view.DrawMap();
        g.SetDrawMode(DRAW_MODE_3D);
        view.DrawGroundBox();
        g.EndScene();
        g.PresentFrame();
    }
};

MapScene& Scene() {
    static MapScene scene;
    return scene;
}

// The player walks across the middle of the map, so the rings' centre
// moves; a small map is crossed back and forth, a large one in its middle.
void RunFrames(benchmark::State& state, u8 cellShift) {
    const u8 size = static_cast<u8>(state.range(0));
    MapScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    scene.Enter(cellShift, size);
    const f32 across = static_cast<f32>(size) * MAP_CELL_SIZE;
    const f32 walk = across / 2 < 1200 ? across / 2 : 1200;
    bench::FrameCounts counts;
    counts.Begin();
    u32 frame = 0;
    for (auto _ : state) {
        const f32 t = static_cast<f32>(frame % 150) / 150.0f;
        scene.Frame(across / 2 - walk / 2 + walk * t, across / 2 - walk / 4 + walk / 2 * t);
        ++frame;
    }
    counts.End();
    counts.Report(state, frame);
}

void BM_OrdinaryMapFrame(benchmark::State& state) {
    RunFrames(state, 0);
}
BENCHMARK(BM_OrdinaryMapFrame)->Arg(16)->Arg(32)->Arg(64)->Arg(255)->Unit(benchmark::kMillisecond);

void BM_WorldMapFrame(benchmark::State& state) {
    RunFrames(state, 1);
}
BENCHMARK(BM_WorldMapFrame)->Arg(64)->Unit(benchmark::kMillisecond);

const bench::Drawn drawn{"BM_OrdinaryMapFrame", "BM_WorldMapFrame"};

} // namespace
