// The peer's side of the skinned-figure comparison: the same DirectX figure as bench_models,
// N animated copies drawn with Irrlicht's OpenGL driver in an 800 x 600 window (Irrlicht skins
// on the CPU), each at its own frame of the animation. One frame is: the scene manager's
// animation, the clear, every figure's draw, the swap, and a glFinish so the GPU's work is in
// the frame like the pixel read that ends ours. Prints wall ms/frame and the process's CPU
// ms/frame (the driver's threads included), like bench_models.
//
//   PEER_BENCH_FRAME=shot.png peer_figures [count=1] [seconds=3] [model=/usr/share/assimp/models/X/BCN_Epileptic.X]
#include <irrlicht/irrlicht.h>

#include <GL/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace irr;

namespace {

double ProcessCpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const char* model = argc > 3 ? argv[3] : "/usr/share/assimp/models/X/BCN_Epileptic.X";

    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_OPENGL;
    p.WindowSize = core::dimension2d<u32>(800, 600);
    p.Bits = 32;
    p.ZBufferBits = 24;
    p.Stencilbuffer = true;  // D24S8 like ours
    p.Vsync = false;
    IrrlichtDevice* device = createDeviceEx(p);
    if (!device) {
        std::fprintf(stderr, "no OpenGL device (run under xvfb-run without a display)\n");
        return 1;
    }
    device->getLogger()->setLogLevel(ELL_ERROR);
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();

    scene::IAnimatedMesh* mesh = count > 0 ? smgr->getMesh(model) : nullptr;
    if (count > 0 && !mesh) {
        std::fprintf(stderr, "cannot load %s\n", model);
        device->drop();
        return 1;
    }
    // Each figure 2 units high, centred where bench_models puts it: rows of ten.
    float scale = 1, lift = 0;
    if (mesh) {
        const core::aabbox3df box = mesh->getBoundingBox();
        const float height = box.MaxEdge.Y - box.MinEdge.Y;
        scale = height > 0 ? 2.0f / height : 1.0f;
        lift = -(box.MinEdge.Y + box.MaxEdge.Y) * 0.5f * scale;
    }
    std::srand(17);
    for (int i = 0; i < count; ++i) {
        scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
        node->setMaterialFlag(video::EMF_LIGHTING, false);
        node->setScale(core::vector3df(scale, scale, scale));
        const int row = i / 10, column = i % 10;
        const float x = count == 1 ? 0.0f : -5.4f + 1.2f * float(column);
        node->setPosition(core::vector3df(x, 1 + lift, count == 1 ? 0.0f : 1.5f * float(row)));
        const s32 frames = mesh->getFrameCount();
        if (frames > 1) node->setCurrentFrame(float(std::rand() % frames));
    }
    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, core::vector3df(0, 3, -9), core::vector3df(0, 1, 3));
    camera->setFOV(1.0f);
    camera->setAspectRatio(800.0f / 600.0f);
    camera->setNearValue(0.5f);
    camera->setFarValue(100.0f);

    auto frame = [&] {
        driver->beginScene(true, true, video::SColor(255, 0x20, 0x30, 0x40));
        smgr->drawAll();
        driver->endScene();
        glFinish();
    };
    // Warm-up: textures uploaded, the first skinning done.
    for (int i = 0; i < 10 && device->run(); ++i) frame();
    // The frame as a PNG, for a person to compare with bench_models' TAVIK_BENCH_FRAME (read
    // from the back buffer: the front one of an Xvfb window reads black).
    if (const char* keep = std::getenv("PEER_BENCH_FRAME")) {
        driver->beginScene(true, true, video::SColor(255, 0x20, 0x30, 0x40));
        smgr->drawAll();
        std::vector<unsigned char> rows(800 * 600 * 3), flipped(rows.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < 600; ++y) std::copy_n(&rows[(599 - y) * 2400], 2400, &flipped[y * 2400]);
        if (video::IImage* shot = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2d<u32>(800, 600), flipped.data())) {
            driver->writeImageToFile(shot, keep);
            shot->drop();
        }
        driver->endScene();
    }

    const double cpuBefore = ProcessCpuSeconds(), start = Now();
    long frames = 0;
    while (device->run() && Now() - start < seconds) {
        frame();
        ++frames;
    }
    const double wall = Now() - start, cpu = ProcessCpuSeconds() - cpuBefore;
    std::printf("peer figures=%d frames=%ld ms_per_frame=%.2f process_cpu_ms_per_frame=%.2f\n", count, frames,
                1000.0 * wall / double(frames), 1000.0 * cpu / double(frames));
    device->drop();
    return 0;
}
