// tavik-scene: reads, rewrites and runs scene files without a display, for authors and tests.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "app/TypeTable.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

const char* const kHelp =
    "usage: tavik-scene COMMAND ...\n"
    "\n"
    "  info FILE          node counts by type and list, modifiers, camera, folders, and the\n"
    "                     node types and modifiers the loader had to skip\n"
    "  resave IN OUT      load IN and save it again as OUT\n"
    "  simulate FILE [--seconds S] [--dt D] [--camera] [--seed N]\n"
    "                     load FILE, start the scene and run it S seconds (default 10) in steps\n"
    "                     of D seconds (default 0.01666, one frame at 60 per second). Prints one\n"
    "                     line per delivered command:\n"
    "                       TIME <tab> TARGET <tab> COMMAND <tab> P1|P2|P3|P4|P5\n"
    "                     and with --camera, after every step, the shared camera:\n"
    "                       TIME <tab> camera <tab> X Y Z <tab> YAW <tab> PITCH\n"
    "                     The random generator is seeded with N (default 1), so a run repeats.\n"
    "  --help             this text\n"
    "\n"
    "Messages of the loader (skipped modifiers, cut texts) go to standard error; results to\n"
    "standard output. Exit status: 0 done, 1 the file could not be read or written, 2 usage.\n";

int Usage(const char* why) {
    fprintf(stderr, "tavik-scene: %s\n\n%s", why, kHelp);
    return 2;
}

bool Load(TScene& scene, const char* path, TSceneLoadReport* report) {
    if (scene.LoadScene(path, report) != 0) {
        fprintf(stderr, "tavik-scene: %s could not be loaded\n", path);
        return false;
    }
    return true;
}

const char* TypeOf(TNode* node) { return node->GetDesc() ? node->GetDesc()->GetTypeName() : "?"; }

int Info(TScene& scene, const char* path) {
    TSceneLoadReport report;
    if (!Load(scene, path, &report)) return 1;
    // type -> (objects, controllers), in name order so output diffs cleanly
    std::map<std::string, std::pair<int, int>> types;
    std::map<std::string, int> modifiers, unknown, unfitting;
    int modifierCount = 0;
    for (auto& n : scene.Objects) {
        ++types[TypeOf(n.get())].first;
        for (auto& m : n->Modifiers) ++modifiers[m->GetDesc() ? m->GetDesc()->GetTypeName() : "?"];
        modifierCount += static_cast<int>(n->Modifiers.size());
    }
    for (auto& n : scene.Controllers) {
        ++types[TypeOf(n.get())].second;
        for (auto& m : n->Modifiers) ++modifiers[m->GetDesc() ? m->GetDesc()->GetTypeName() : "?"];
        modifierCount += static_cast<int>(n->Modifiers.size());
    }
    for (const std::string& t : report.UnknownTypes) ++unknown[t];
    for (const std::string& m : report.UnfittingModifiers) ++unfitting[m];

    printf("file\t%s\n", path);
    printf("objects\t%zu\n", scene.Objects.size());
    printf("controllers\t%zu\n", scene.Controllers.size());
    printf("modifiers\t%d\n", modifierCount);
    const TSceneCamera& c = scene.SceneCamera;
    printf("camera\t%.3f %.3f %.3f\tyaw %.3f\tpitch %.3f\n", c.X, c.Y, c.Z, c.Yaw, c.Pitch);
    printf("folder_index\t%d\n", scene.FolderCounter);
    printf("folders\t%zu\n", scene.Folders.size());
    for (const TSceneFolder& f : scene.Folders) printf("  folder\t%s\tstate %d\n", f.Path, f.State);
    printf("types\t%zu\n", types.size());
    for (const auto& [name, counts] : types)
        printf("  type\t%s\tobjects %d\tcontrollers %d\n", name.c_str(), counts.first, counts.second);
    for (const auto& [name, count] : modifiers) printf("  modifier\t%s\t%d\n", name.c_str(), count);
    printf("unknown types\t%zu\n", report.UnknownTypes.size());
    for (const auto& [name, count] : unknown) printf("  unknown\t%s\t%d\n", name.c_str(), count);
    printf("unfitting modifiers\t%zu\n", report.UnfittingModifiers.size());
    for (const auto& [name, count] : unfitting) printf("  unfitting\t%s\t%d\n", name.c_str(), count);
    return 0;
}

int Resave(TScene& scene, const char* in, const char* out) {
    if (!Load(scene, in, nullptr)) return 1;
    if (scene.SaveScene(out) != 0) {
        fprintf(stderr, "tavik-scene: %s could not be written\n", out);
        return 1;
    }
    return 0;
}

bool ParseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = strtod(text, &end);
    return end && end != text && *end == 0 && std::isfinite(out);
}

int Simulate(TScene& scene, int argc, char** argv) {
    const char* path = nullptr;
    double seconds = 10, dt = 1.0 / 60, seed = 1;
    bool camera = false;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (!strcmp(a, "--camera")) {
            camera = true;
        } else if (!strcmp(a, "--seconds") || !strcmp(a, "--dt") || !strcmp(a, "--seed")) {
            double value = 0;
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], value)) return Usage("a number must follow the option");
            (!strcmp(a, "--seconds") ? seconds : !strcmp(a, "--dt") ? dt : seed) = value;
            ++i;
        } else if (a[0] == '-' && a[1] == '-') {
            return Usage("unknown option");
        } else if (!path) {
            path = a;
        } else {
            return Usage("simulate takes one file");
        }
    }
    if (!path) return Usage("simulate needs a file");
    if (!(dt > 0) || seconds < 0) return Usage("--dt must be above 0 and --seconds not below 0");
    double steps = std::floor(seconds / dt + 0.5);
    if (steps > 1e7) return Usage("more than 10,000,000 steps");
    if (seed < 0 || seed > 4294967295.0) return Usage("--seed must be 0..4294967295");

    SeedRandom(static_cast<uint32_t>(seed));
    if (!Load(scene, path, nullptr)) return 1;
    double now = 0;
    scene.CommandObserver = [&now](TNode* target, const char* name, int count, const TCommandParam* params) {
        printf("%.3f\t%s\t%s\t", now, target->Name, name);
        for (int i = 0; i < count; ++i) printf("%s%s", i ? "|" : "", params[i]);
        printf("\n");
    };
    scene.StartRunning();
    for (long step = 1; step <= static_cast<long>(steps); ++step) {
        now = static_cast<double>(step) * dt;
        scene.Update(static_cast<float>(dt));
        if (camera) {
            const TSceneCamera& c = scene.SceneCamera;
            printf("%.3f\tcamera\t%.3f %.3f %.3f\t%.3f\t%.3f\n", now, c.X, c.Y, c.Z, c.Yaw, c.Pitch);
        }
    }
    scene.StopRunning();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        fputs(kHelp, stdout);
        return 0;
    }
    Log().Open("/dev/stderr");
    TTypeRegistry types;
    RegisterAllTypes(types);
    int result = 2;
    {
        TScene scene(types);
        scene.Init();
        if (command == "info" && argc == 3) result = Info(scene, argv[2]);
        else if (command == "resave" && argc == 4) result = Resave(scene, argv[2], argv[3]);
        else if (command == "simulate") result = Simulate(scene, argc - 2, argv + 2);
        else result = Usage("unknown command or wrong number of arguments");
    }
    Log().Close();
    return result;
}
