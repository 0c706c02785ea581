// tavik-scene: reads, rewrites and runs scene files without a display, for authors and tests.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/TypeTable.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

const char* const kHelp =
    "usage: tavik-scene [--log FILE] COMMAND ...\n"
    "\n"
    "  info FILE          node counts by type and list, modifiers, camera, folders, and the\n"
    "                     nodes and modifiers kept unread (types this build does not run)\n"
    "  resave IN OUT      load IN and save it again as OUT (IN may be OUT); nodes and modifiers\n"
    "                     of types this build does not run are written back as they were\n"
    "  simulate FILE [--seconds S] [--dt D] [--camera] [--seed N]\n"
    "                     load FILE, start the scene and run it S seconds (default 10) in steps\n"
    "                     of D seconds (default 0.01666, one frame at 60 per second). Prints one\n"
    "                     line per delivered command:\n"
    "                       TIME <tab> TARGET <tab> COMMAND <tab> P1|P2|P3|P4|P5\n"
    "                     and with --camera, after every step, the shared camera:\n"
    "                       TIME <tab> camera <tab> X Y Z <tab> YAW <tab> PITCH\n"
    "                     The random generator is seeded with N (default 1), so a run repeats.\n"
    "  --log FILE         write the loader's messages to FILE (with a banner) instead\n"
    "  --help             this text\n"
    "\n"
    "Messages of the loader (kept nodes, cut texts) go to standard error; results to standard\n"
    "output. Exit status: 0 done, 1 the file could not be read or written, 2 usage.\n";

// Returns the exit status for wrong usage, so callers can write "return Usage(...)".
int Usage(const std::string& why) {
    fprintf(stderr, "tavik-scene: %s\n\n%s", why.c_str(), kHelp);
    return 2;
}

// Set when the log goes to a file: then the count of kept elements is said on stderr as well.
bool g_LogToFile = false;

// Without a log file the loader's own messages already reach stderr, and this line would only
// repeat them.
void SayKept(const char* path, const TSceneLoadReport& report) {
    if (g_LogToFile && report.Kept > 0)
        fprintf(stderr, "tavik-scene: %s: %d nodes and modifiers of types this build does not run kept unread\n",
                path, report.Kept);
}

// LoadScene reports success as 0. The report is optional here: Simulate passes nullptr because it
// prints nothing from it.
bool Load(TScene& scene, const char* path, TSceneLoadReport* report) {
    if (scene.LoadScene(path, report) != 0) {
        fprintf(stderr, "tavik-scene: %s could not be loaded\n", path);
        return false;
    }
    return true;
}

// A node without a description is shown as "?", so that it is still counted.
const char* TypeOf(TNode* node) { return node->GetDesc() ? node->GetDesc()->GetTypeName() : "?"; }

int Info(TScene& scene, const char* path) {
    TSceneLoadReport report;
    if (!Load(scene, path, &report)) return 1;
    // type -> (objects, controllers), in name order so output diffs cleanly
    std::map<std::string, std::pair<int, int>> types;
    std::map<std::string, int> modifiers, unknown, unfitting;
    int modifierCount = 0;
    // The first number of the pair counts nodes in Objects and the second those in Controllers: a
    // type with three nodes in one and one in the other ends as (3, 1). New map entries start at
    // zero. Modifiers of both lists go into one shared count.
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
    // The report may name a type repeatedly. The maps turn the repeats into one line per name with
    // its count, while the headings printed below give the full number of entries.
    for (const std::string& t : report.UnknownTypes) ++unknown[t];
    for (const std::string& m : report.UnfittingModifiers) ++unfitting[m];

    printf("file\t%s\n", path);
    printf("objects\t%zu\n", scene.Objects.size());
    printf("controllers\t%zu\n", scene.Controllers.size());
    printf("modifiers\t%d\n", modifierCount);
    // This is the camera as loading left it; the scene is not started for this command.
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
    // In file order, as a save writes them back.
    printf("kept unread\t%zu\n", scene.Kept.size());
    for (const TKeptElement& k : scene.Kept) {
        // An owner marks a kept modifier, which is printed with the name of the node it sits on.
        // Without one the element is a whole node, and the list it belongs to is printed instead.
        if (k.Owner) printf("  kept\tmodifier\t%s\ton %s\n", k.TypeName.c_str(), k.Owner->Name);
        else printf("  kept\tnode\t%s\t%s\n", k.TypeName.c_str(), k.List == TNodeList::Objects ? "objects" : "controllers");
    }
    SayKept(path, report);
    return 0;
}

int Resave(TScene& scene, const char* in, const char* out) {
    TSceneLoadReport report;
    // Loading is complete before the save begins, which is what allows IN and OUT to be the same
    // file. A failed load returns here and leaves OUT untouched.
    if (!Load(scene, in, &report)) return 1;
    SayKept(in, report);
    if (scene.SaveScene(out) != 0) {
        fprintf(stderr, "tavik-scene: %s could not be written\n", out);
        return 1;
    }
    return 0;
}

bool ParseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = strtod(text, &end);
    // The text has to be a number from start to end: "1.5" passes, "1.5s" stops at the "s", and an
    // empty text leaves end at its start. "inf", "nan" and values that overflow, such as "1e999",
    // are parsed by strtod but refused as not finite. out is set even on failure, so use it only
    // after true.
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
            if (i + 1 >= argc) return Usage(std::string(a) + " needs a number");
            // The value is taken before it can be mistaken for an option, so "--seconds -5" is
            // read as -5 and then refused by the range check below.
            if (!ParseNumber(argv[i + 1], value))
                return Usage(std::string(a) + " needs a number, not '" + argv[i + 1] + "'");
            (!strcmp(a, "--seconds") ? seconds : !strcmp(a, "--dt") ? dt : seed) = value;
            ++i;
        } else if (a[0] == '-' && a[1]) {
            return Usage(std::string("unknown option '") + a + "'");
        } else if (!path) {
            path = a;
        } else {
            return Usage(std::string("simulate takes one file; '") + a + "' is a second");
        }
    }
    if (!path) return Usage("simulate needs a file");
    if (!(dt > 0)) return Usage("--dt must be above 0");
    if (seconds < 0) return Usage("--seconds must not be below 0");
    // Rounds to the nearest step, so that 10 / (1/60) gives 600 even if the division lands
    // slightly below. 1 second in steps of 0.3 gives 3 steps and ends at 0.9. The count stays a
    // double until the limit is checked, since a tiny dt could exceed what an integer holds.
    double steps = std::floor(seconds / dt + 0.5);
    if (steps > 1e7) return Usage("more than 10,000,000 steps");
    // Checked before the conversion below, because converting a double outside the range of
    // uint32_t is undefined. Fractions are cut off: 1.9 seeds with 1.
    if (seed < 0 || seed > 4294967295.0) return Usage("--seed must be 0..4294967295");

    // Seeded before loading, so that random numbers drawn while the scene loads repeat as well.
    SeedRandom(static_cast<uint32_t>(seed));
    if (!Load(scene, path, nullptr)) return 1;
    double now = 0;
    // Installed before the scene starts, so commands delivered during the start are printed too,
    // with time 0.000. The observer refers to now itself and therefore prints the time of the step
    // being run.
    scene.CommandObserver = [&now](TNode* target, const char* name, int count, const TCommandParam* params) {
        printf("%.3f\t%s\t%s\t", now, target->Name, name);
        for (int i = 0; i < count; ++i) printf("%s%s", i ? "|" : "", params[i]);
        printf("\n");
    };
    scene.StartRunning();
    for (long step = 1; step <= static_cast<long>(steps); ++step) {
        // Multiplied afresh instead of added up, so rounding errors do not pile up over many
        // steps. It is set before Update, so commands from step 3 at 60 per second carry 0.050.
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
    // Global options first; the rest is the command and its arguments.
    std::vector<char*> args;
    const char* logPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The options work at any position, but the bare word only before a command, so a scene
        // file may be called "help".
        if (a == "--help" || a == "-h" || (a == "help" && args.empty())) {
            fputs(kHelp, stdout);
            return 0;
        }
        // Taken out here whatever its position, so commands do not see it. The next argument is
        // the file name whatever it looks like, and a later --log replaces an earlier one.
        if (a == "--log") {
            if (i + 1 >= argc) return Usage("--log needs a file");
            logPath = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    if (args.empty()) return Usage("no command");
    const std::string command = args[0];
    const int count = static_cast<int>(args.size()) - 1;
    // Returns 0 when the arguments fit and the usage status otherwise. Options are checked before
    // the count, so "info -x" is reported as an unknown option and not as a wrong number of files.
    auto files = [&](int wanted) -> int {
        for (int i = 1; i <= count; ++i)
            if (args[i][0] == '-' && args[i][1]) return Usage(std::string("unknown option '") + args[i] + "'");
        if (count == wanted) return 0;
        return Usage(command + " takes " + (wanted == 1 ? "one file" : "two files") + ", not " + std::to_string(count));
    };
    if (command == "info" || command == "resave") {
        if (int bad = files(command == "info" ? 1 : 2)) return bad;
    } else if (command != "simulate") {
        if (command[0] == '-') return Usage("unknown option '" + command + "'");
        return Usage("unknown command '" + command + "'");
    }

    // The log is set up before the registry and the scene exist, so that messages from registering
    // and loading already go to the right place.
    if (logPath) {
        Log().Open(logPath);
        if (!Log().IsOpen) {
            fprintf(stderr, "tavik-scene: cannot write the log %s\n", logPath);
            return 1;
        }
        g_LogToFile = true;
    } else {
        Log().Attach(stderr, "tavik-scene: ");
    }
    TTypeRegistry types;
    RegisterAllTypes(types);
    int result = 2;
    {
        // The inner block destroys the scene while the registry it was built with still exists and
        // before the log is closed.
        TScene scene(types);
        scene.Init();
        // The fixed positions in args are valid because the file count was checked above. Simulate
        // parses its own arguments and gets them without the command word.
        if (command == "info") result = Info(scene, args[1]);
        else if (command == "resave") result = Resave(scene, args[1], args[2]);
        else result = Simulate(scene, count, args.data() + 1);
    }
    Log().Close();
    return result;
}
