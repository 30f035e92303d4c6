// What drawing the mechs costs: ten race-sized mechs of about 30 nodes and 600
// textured, lit triangles, read through the pack reader and drawn with the
// layered walk in a 640x480 frame, against the empty frame (clear, finish).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "gwlib/src/gfx.h"
#include "gwlib/src/gwloader.h"
#include "gwlib/src/lit.h"
#include "gwlib/src/obj.h"
#include "gwlib/src/tex.h"
#include "k3/shell/pf_data.h"
#include "platform/plat.h"
#include "tools/lib/datadir.h"
#include "tools/lib/modelwriter.h"
#include "tools/lib/packwriter.h"
#include "tools/lib/texfile.h"

namespace {

constexpr int kMechs = 10;
constexpr int kNodes = 30;
constexpr int kKeys = 8;

using Clock = std::chrono::steady_clock;

ToolModelSurface Skin(ToolModelBlock block) {
    ToolModelSurface s;
    s.texture = "mech";
    s.blocks = {std::move(block)};
    return s;
}

// A part: a box (12 triangles, a list) or a 16-sided cylinder (32, a strip).
ToolModelNode Part(uint32_t id, bool box, float x, float y, float z, float size) {
    ToolModelNode n;
    n.id = id;
    MthSet3(n.pose.position, x, y, z);
    n.surfaces = {Skin(box ? ToolMeshBox(size, size * 1.6f, size * 0.8f, kToolFmtT2fN3fV3f)
                           : ToolMeshCylinder(size * 0.4f, size * 0.6f, 16, kToolFmtT2fN3fV3f))};
    return n;
}

// A limb: a chain of parts, each the child of the one before.
ToolModelNode Chain(uint32_t* id, const std::vector<bool>& boxes, float x, float dy, float size) {
    std::vector<ToolModelNode> parts;
    for (size_t i = 0; i < boxes.size(); ++i)
        parts.push_back(Part((*id)++, boxes[i], i == 0 ? x : 0, i == 0 ? 0 : dy, 0, size));
    for (size_t i = parts.size() - 1; i > 0; --i) parts[i - 1].children = {parts[i]};
    return parts[0];
}

// Torso root (id 0), pelvis with two seven-part legs, a neck and head, two
// six-part arms: 30 nodes, 16 boxes and 14 cylinders, 640 triangles.
ToolModel Mech() {
    uint32_t id = 1;
    ToolModelNode torso = Part(0, true, 0, 6, 0, 2.0f);
    torso.hasBox = true;
    ToolModelNode pelvis = Part(id++, true, 0, -1.6f, 0, 1.5f);
    const std::vector<bool> leg = {false, true, false, true, false, true, true};
    pelvis.children = {Chain(&id, leg, -0.8f, -0.9f, 1.0f), Chain(&id, leg, 0.8f, -0.9f, 1.0f)};
    ToolModelNode neck = Chain(&id, {false, true, false}, 0, 1.2f, 0.8f);
    const std::vector<bool> arm = {false, true, false, true, true, false};
    torso.children = {pelvis, neck, Chain(&id, arm, -2.0f, -0.8f, 0.8f),
                      Chain(&id, arm, 2.0f, -0.8f, 0.8f)};
    return {{torso}};
}

void TreeOrder(const std::vector<ToolModelNode>& level, std::vector<const ToolModelNode*>* out) {
    for (const ToolModelNode& n : level) {
        out->push_back(&n);
        TreeOrder(n.children, out);
    }
}

// A walk cycle: every node swings about x around its own place.
std::vector<ToolTrack> Tracks(const ToolModel& m, float amplitude) {
    std::vector<const ToolModelNode*> nodes;
    TreeOrder(m.nodes, &nodes);
    std::vector<ToolTrack> tracks;
    for (size_t i = 0; i < nodes.size(); ++i) {
        ToolTrack t{nodes[i]->id, {}};
        for (int k = 0; k < kKeys; ++k) {
            Transform key = nodes[i]->pose;
            key.rotation[0] = amplitude * float(std::sin(2 * kMthPi * (k + double(i) / 7) / kKeys));
            t.keys.push_back(key);
        }
        tracks.push_back(t);
    }
    return tracks;
}

// The window, the data folder with the mech pack, the loaded mechs and a light.
struct Scene {
    Scene() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dir = std::filesystem::temp_directory_path() / ("k3objbench-" + std::to_string(::getpid()));
        ToolMakeDataDirs(dir.string());
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        ToolWriteTexture("Data/TEX/mech.tex", ToolCheckerImage(64, 64, 8, 0xC0C0C0FF, 0x606070FF));
        const ToolModel mech = Mech();
        ToolPack pack;
        ToolPackAddModel(&pack, mech);
        ToolPackAddTracks(&pack, Tracks(mech, 25));
        ToolPackAddTracks(&pack, Tracks(mech, -40));
        ToolPackAddEnd(&pack);
        ToolWritePack("Data/MOD/mech.mod", pack);

        PlatInit();
        window = PlatCreateWindow("obj bench", PLAT_WINDOW_FRAMED, 640, 480);
        GfxInit(window);
        TexSetExtension("tex");
        PfSetDataDir(PF_DIR_TEX);
        PfSetDataDir(PF_DIR_MOD);
        FILE* f = PfOpenModelFile("mech");
        model = static_cast<ModelObject*>(PfReadModelChunk(f, PF_CHUNK_MODEL));
        walk = static_cast<TrackTable*>(PfReadModelChunk(f, PF_CHUNK_TRACKS));
        aim = static_cast<TrackTable*>(PfReadModelChunk(f, PF_CHUNK_TRACKS));
        PfCloseModelFile(f);
        ok = model && walk && aim;

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, 640.0 / 480.0, 1, 500);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const int light = LitCreate(kLitDirectional);
        LitSetPosition(light, 0.3f, 1, 0.5f);
        LitEnable(light);
        LitApply(light);
        GfxSetClearColor(0.2f, 0.3f, 0.4f, 1);
    }
    ~Scene() {
        LdrFree(model);
        LdrFreeTracks(walk);
        LdrFreeTracks(aim);
        GfxExit(window);
        PlatDestroyWindow(window);
        PlatShutdown();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    // Two rows of five, 35 to 50 units away: each about 80 pixels tall.
    void DrawMechs(float time) {
        for (int i = 0; i < kMechs; ++i) {
            ObjSetPosition(model, float(i % 5) * 9 - 18, -6, i < 5 ? -35.0f : -50.0f);
            ObjSetRotation(model, 0, float(i) * 36, 0);
            LayeredPose pose = {};
            pose.channel[0].trackA = walk;
            pose.value[0] = time + float(i) * 0.7f;
            pose.channel[1] = {walk, aim, uint32_t(i), 3};
            pose.value[1] = 0.5f;
            pose.channelMap = map;
            pose.mapLength = kNodes;
            ObjDrawLayered(model, &pose);
        }
    }
    // Pixels of the last frame not in the clear colour.
    static int CoveredPixels() {
        std::vector<unsigned char> px(640 * 480 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4) n += !(px[i] == 51 && px[i + 1] == 76 && px[i + 2] == 102);
        return n;
    }
    static void EmptyFrame() {
        GfxClear();
        glFinish();
    }

    std::filesystem::path dir, old;
    PlatWindow* window = nullptr;
    ModelObject* model = nullptr;
    TrackTable* walk = nullptr;
    TrackTable* aim = nullptr;
    int32_t map[kNodes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // the arms aim
    bool ok = false;
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_EmptyFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) Scene::EmptyFrame();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten mechs a frame; the counters give the mechs' share with the empty frame
// (measured just before) taken off, in all and per mech. Argument 1 draws the
// surfaces without their lists, as immediate-mode calls.
void BM_TenMechs(benchmark::State& state) {
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("the mech pack did not load");
        return;
    }
    if (state.range(0) == 1) {
        // Lists gone; the textures go with them and are uploaded again.
        LdrUncompile(scene.model);
        for (ModelNode* n = scene.model->root; n; n = n->next)
            for (ModelSurface* s = n->pSurface; s; s = s->next) TexUpload(s->texture);
    }
    constexpr int kWarm = 50;
    for (int i = 0; i < kWarm; ++i) Scene::EmptyFrame();
    const Clock::time_point e0 = Clock::now();
    for (int i = 0; i < 200; ++i) Scene::EmptyFrame();
    const double empty = Milliseconds(Clock::now() - e0) / 200;
    float time = 0;
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        GfxClear();
        scene.DrawMechs(time);
        glFinish();
        time += 1.0f / 30;
    }
    const double frame = Milliseconds(Clock::now() - t0) / double(state.iterations());
    state.counters["empty_ms"] = empty;
    state.counters["mechs_ms"] = frame - empty;
    state.counters["per_mech_ms"] = (frame - empty) / kMechs;
    state.counters["gl_errors"] = double(glGetError() != GL_NO_ERROR);
    state.counters["mech_px"] = double(Scene::CoveredPixels()) / kMechs;
}
BENCHMARK(BM_TenMechs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
