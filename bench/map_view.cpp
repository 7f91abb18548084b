// Field frames of the map view, headless: the camera, every cell of a
// 64 x 64 ordinary map drawn in rings, and the world map's 63 x 63 square,
// each with the ground box, then present. The map's files are made before
// the loop, as map entry loads them.
#include <benchmark/benchmark.h>

#include <vector>

#include "datakit/gamedata_writer.h"
#include "datakit/model_writer.h"
#include "datakit/packed_files.h"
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
datakit::MapDesc BigMap(u8 cellShift) {
    datakit::MapDesc desc;
    desc.sizeX = desc.sizeZ = 64;
    desc.cellShift = cellShift;
    desc.cameraType = 2;
    desc.cameraValues = {0, 160, static_cast<u16>(-200), 0, 0, 0};
    desc.groundTexture = "gnd_00";
    desc.textures = {"tex_00", "tex_01"};
    desc.models = {"mdl_00", "mdl_01"};
    for (u32 x = 0; x < 64; ++x)
        for (u32 z = 0; z < 64; ++z) {
            datakit::CellDesc cell;
            bool border = x == 0 || z == 0 || x == 63 || z == 63;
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

    void Enter(u8 cellShift) {
        GraphicsDevice& g = graphicsDevice;
        view.SetMapRecord(nullptr);
        gameDataLoader.FreeMapRecord(&map);
        g.ReleaseQuads();
        g.ReleaseWorldQuads();
        g.ReleaseMeshSlots();
        map = datakit::MakeMapRecord(BigMap(cellShift));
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

void RunFrames(benchmark::State& state, u8 cellShift) {
    MapScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    scene.Enter(cellShift);
    u32 start = platform::GpuDrawCalls();
    u32 frame = 0;
    for (auto _ : state) {
        // The player walks across the map, so the rings' centre moves.
        scene.Frame(static_cast<f32>(400 + (frame * 8) % 1200), static_cast<f32>(600 + (frame * 4) % 800));
        ++frame;
    }
    state.counters["draw calls"] = benchmark::Counter(static_cast<double>(platform::GpuDrawCalls() - start) /
                                                      static_cast<double>(frame ? frame : 1));
}

void BM_OrdinaryMapFrame(benchmark::State& state) {
    RunFrames(state, 0);
}
BENCHMARK(BM_OrdinaryMapFrame)->Unit(benchmark::kMillisecond);

void BM_WorldMapFrame(benchmark::State& state) {
    RunFrames(state, 1);
}
BENCHMARK(BM_WorldMapFrame)->Unit(benchmark::kMillisecond);

} // namespace
