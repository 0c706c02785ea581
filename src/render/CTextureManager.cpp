/*
 * Loads textures from disk or packed data, creates render targets and depth surfaces, and hands
 * them out as indices into Entries. Load and Create fill an entry, and Bind, Copy, Lock and
 * SetTarget look it up by index and go to the device. Freeing drops the device resource but keeps
 * the entry, so an index can become loaded again later. Init follows device creation, while
 * OnLostDevice and OnResetDevice release and remake the created entries around a reset. PushTarget
 * and PopTarget bracket a change of render target.
 */
#include "render/CTextureManager.h"

#include <algorithm>
#include <cstring>

#include "image/ImageFile.h"
#include "packed/DataFiles.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "render/RenderDevice.h"

namespace {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    // The first character lands in the lowest byte: 'D', 'X', 'T', '1' gives 0x31545844. The casts
    // to uint8_t stop a negative char from spreading its sign into the higher bytes.
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

bool EndsWithNoCase(const char* s, const char* tail) {
    size_t n = strlen(s), m = strlen(tail);
    // The length test comes first, since s + n - m would point before the string when the tail is
    // longer.
    return n >= m && EqualNoCase(s + n - m, tail);
}

}  // namespace

void CTextureManager::Init(uint32_t adapterFormat) {
    AdapterFormat = adapterFormat;
    CompressionAvailable = 0;
    CompressedFormat = 0;
    // The order is the preference: the first format the device accepts is taken and the rest are
    // not asked about.
    for (uint32_t f : {FourCC('D', 'X', 'T', '4'), FourCC('D', 'X', 'T', '5'), FourCC('D', 'X', 'T', '1'),
                       FourCC('D', 'X', 'T', '2'), FourCC('D', 'X', 'T', '3')})
        if (Device.CheckTextureFormat(adapterFormat, f)) {
            CompressedFormat = f;
            CompressionAvailable = 1;
            break;
        }
    FallbackFormat = Device.CheckTextureFormat(adapterFormat, FMT_A1R5G5B5) ? FMT_A1R5G5B5 : FMT_R5G6B5;
    MaxTextureSize = Device.MaxTextureWidth();
    // Saved targets are forgotten here, but Entries is left alone, so handles given out earlier
    // keep their indices.
    TargetStackTop = -1;
    LastBound = -1;
}

const TTextureEntry* CTextureManager::Entry(int32_t index) const {
    return Valid(index) ? &Entries[static_cast<size_t>(index)] : nullptr;
}

// Sets missing only when packed data is in use. A failed disk read leaves it false, and Load then
// keeps an entry for the name and writes a log line.
bool CTextureManager::ReadBytes(const char* name, const char* folder, std::vector<uint8_t>& out, bool& missing) const {
    missing = false;
    std::string path = JoinDataPath(folder, name);
    if (use_packed_data) {
        if (!ReadDataFile(path.c_str(), true, out)) {
            missing = true;
            return false;
        }
        return true;
    }
    std::string disk = DiskRoot.empty() ? path : DiskRoot + "/" + path;
    return ReadFileBytes(disk.c_str(), out, kMaxImageFileBytes);
}

TTextureHandle CTextureManager::LoadOrName(CTextureManager* manager, const char* name, const char* folder) {
    if (manager) return manager->Load(name, folder);
    TTextureHandle h;
    CopyText(h.Name, name);
    return h;
}

TTextureHandle CTextureManager::Load(const char* name, const char* folder, bool reuse) {
    TTextureHandle h;
    CopyText(h.Name, name);
    if (!name || !*name || strcmp(name, "none") == 0) return h;
    const char* dir = folder ? folder : "";

    int32_t index = -1;
    if (reuse) {
        // A linear search in which name and folder must match exactly, letter case included.
        // Created entries are passed over because their FromFile is 0.
        for (int32_t i = 0; i < Count(); i++) {
            const TTextureEntry& e = Entries[static_cast<size_t>(i)];
            if (e.FromFile && strcmp(e.Name, name) == 0 && strcmp(e.Folder, dir) == 0) {
                if (e.Loaded) {
                    h.Index = i;
                    return h;
                }
                // Known but not loaded, either because it failed before or was freed. Its slot is
                // filled again, so older handles with this index get the texture too.
                index = i;
                break;
            }
        }
    }
    std::vector<uint8_t> bytes;
    bool missing = false;
    bool read = ReadBytes(name, dir, bytes, missing);
    // A name the archive does not hold is simply not there: no entry, no log line.
    if (!read && missing) return h;
    if (index < 0) {
        Entries.emplace_back();
        index = Count() - 1;
    }
    TTextureEntry& e = Entries[static_cast<size_t>(index)];
    // Must come before the fields are reset, because ReleaseResource passes the old Kind to the
    // device.
    ReleaseResource(e);
    CopyText(e.Name, name);
    CopyText(e.Folder, dir);
    e.FromFile = 1;
    e.Dynamic = 0;
    e.Width = e.Height = 0;
    e.Kind = 0;
    e.FileKind = 0;
    e.Format = 0;
    bool ok = read && (IsIflName(name) ? LoadList(index, bytes) : LoadInto(index, bytes));
    // LoadList may have grown Entries: take the entry again.
    TTextureEntry& done = Entries[static_cast<size_t>(index)];
    done.Loaded = ok ? 1 : 0;
    // The caller gets index -1, yet the entry stays under its name, so the next Load with reuse
    // tries the same slot again.
    if (!ok) {
        Log().Write("Texture %s not loaded", JoinDataPath(dir, name).c_str());
        return h;
    }
    h.Index = index;
    return h;
}

bool CTextureManager::LoadInto(int32_t index, const std::vector<uint8_t>& bytes) {
    TTextureEntry& e = Entries[static_cast<size_t>(index)];
    // The device keeps every texture as 8-bit colour (compressed files are decoded on upload),
    // so the format chosen for a file only matters where a device could take it compressed.
    bool keepsOwnFormat = EndsWithNoCase(e.Name, "a") || EndsWithNoCase(e.Name, "s");
    // The test is on the last letter of the whole file name: "wall.tga" and "wall.dds" keep
    // A8R8G8B8, while "wall.bmp" is given CompressedFormat if compression is both available and
    // enabled.
    e.Format = CompressionAvailable && CompressionEnabled && !keepsOwnFormat ? CompressedFormat : FMT_A8R8G8B8;
    GfxId texture = 0;
    int kind = TEXKIND_2D;
    if (!Device.LoadTextureMemory(texture, bytes.data(), bytes.size(), e.Name, 0, 0, kind)) return false;
    e.Texture = texture;
    // Kind stays 0 for a file even when it held a cube or a volume. What the device found is kept
    // here for DeviceKind.
    e.FileKind = kind;
    return true;
}

bool CTextureManager::LoadList(int32_t index, const std::vector<uint8_t>& bytes) {
    TIflList list;
    // Frame names that are lists themselves (the list's own name included) are skipped by the
    // reader, so loading the frames below never comes back here.
    bool any = ParseIflList(bytes.data(), bytes.size(), Entries[static_cast<size_t>(index)].Name, list);
    // A copy, because Load below can grow Entries and move the entry whose Folder this is.
    std::string folder = Entries[static_cast<size_t>(index)].Folder;
    std::vector<TTextureFrame> frames;
    for (const TIflFrame& f : list.Frames) {
        TTextureHandle frame = Load(f.Name, folder.c_str(), true);
        // A frame that failed to load is stored too, with index -1, so positions in Frames keep
        // matching those in the list. Bind leaves the stage empty while such a frame is current.
        frames.push_back({f.Duration, frame.Index});
    }
    TTextureEntry& e = Entries[static_cast<size_t>(index)];
    e.Kind = TEXKIND_ANIMATED;
    e.List = std::move(list);
    e.List.Clock = 0;
    e.Frames = std::move(frames);
    // The parser's answer decides, so a list counts as loaded even if some of its frames did not
    // load.
    return any;
}

// Fills DepthSurface for a depth entry and Texture for the other kinds. Width, Height, Kind and
// Format must be set beforehand, which is what lets OnResetDevice call it again on an old entry.
bool CTextureManager::MakeResource(TTextureEntry& e) {
    if (e.Kind == TEXKIND_DEPTH) return Device.CreateDepthSurface(e.DepthSurface, e.Width, e.Height);
    return Device.CreateTexture(e.Texture, e.Width, e.Height, e.Kind, e.Format);
}

// Zeroing the ids makes a second release do nothing. The name, size, kind and format stay, so the
// entry can be filled again by Load or OnResetDevice.
void CTextureManager::ReleaseResource(TTextureEntry& e) {
    if (e.Texture) Device.ReleaseTexture(e.Texture, e.Kind);
    if (e.DepthSurface) Device.ReleaseTexture(e.DepthSurface, TEXKIND_DEPTH);
    e.Texture = 0;
    e.DepthSurface = 0;
    e.Loaded = 0;
}

// Makes an entry that has no file behind it. With reuse, a loaded entry that fits is shared, and a
// fitting one that is not loaded gives up its slot to the new resource.
TTextureHandle CTextureManager::Create(uint32_t width, uint32_t height, int32_t kind, uint32_t format, bool reuse) {
    TTextureHandle h;
    if (kind != TEXKIND_2D && kind != TEXKIND_CUBE && kind != TEXKIND_RENDERTARGET && kind != TEXKIND_DEPTH &&
        kind != TEXKIND_CUBERENDERTARGET) {
        Log().Write("Texture  not loaded");
        return h;
    }
    int32_t index = -1;
    if (reuse) {
        for (int32_t i = 0; i < Count() && index < 0; i++) {
            const TTextureEntry& e = Entries[static_cast<size_t>(i)];
            if (!e.Dynamic || e.Kind != kind) continue;
            // A depth surface may be larger than asked for, so a 1024 x 512 one serves a 512 x 512
            // request. The other kinds must match the size exactly.
            bool fits = kind == TEXKIND_DEPTH ? e.Width >= width && e.Height >= height
                                              : e.Width == width && e.Height == height;
            if (!fits) continue;
            if (e.Loaded) {
                h.Index = i;
                return h;
            }
            index = i;
        }
    }
    if (index < 0) {
        Entries.emplace_back();
        index = Count() - 1;
    }
    TTextureEntry& e = Entries[static_cast<size_t>(index)];
    ReleaseResource(e);
    e.Name[0] = e.Folder[0] = 0;
    // Marks the entry as one that can be remade from its description alone, which the lost and
    // reset handlers rely on.
    e.Dynamic = 1;
    e.FromFile = 0;
    e.Width = width;
    e.Height = height;
    e.Kind = kind;
    e.Format = format;
    e.FileKind = kind == TEXKIND_CUBE || kind == TEXKIND_CUBERENDERTARGET ? TEXKIND_CUBE : TEXKIND_2D;
    bool ok = MakeResource(e);
    if (!ok) {
        // A size the device refuses: one more try with a small square.
        uint32_t side = std::min<uint32_t>(MaxTextureSize ? MaxTextureSize : Device.MaxTextureWidth(), 128);
        // The side is at most 128, or the device's limit if that is lower. The entry records this
        // size rather than the requested one, so a remake after a reset uses the size that worked.
        e.Width = e.Height = side;
        ok = MakeResource(e);
    }
    e.Loaded = ok ? 1 : 0;
    if (!ok) {
        Log().Write("Texture  not loaded");
        return h;
    }
    h.Index = index;
    return h;
}

// For a file this is what it really held, since its Kind says 2D regardless. Created entries and
// lists go by Kind.
int32_t CTextureManager::DeviceKind(const TTextureEntry& e) const {
    if (e.FromFile && e.Kind == TEXKIND_2D) return e.FileKind;
    return e.Kind;
}

int CTextureManager::Bind(uint32_t stage, int32_t index) {
    // A bad stage or index returns before the device is touched, so the stage keeps its texture.
    // Index -1 is valid and empties the stage.
    if (stage > 7 || index < -1 || index >= Count()) return 0;
    // Records the index asked for, even if the stage ends up empty below. For a list it is the
    // list's index, not the frame's.
    LastBound = index;
    if (index < 0) {
        Device.SetTexture(stage, 0);
        return 0;
    }
    const TTextureEntry* e = &Entries[static_cast<size_t>(index)];
    if (e->Loaded && e->Kind == TEXKIND_ANIMATED) {
        size_t frame = e->List.CurrentFrame();
        // The frame number is checked against Frames, and a number outside it is treated like a
        // frame that did not load.
        int32_t t = frame < e->Frames.size() ? e->Frames[frame].Texture : -1;
        e = Valid(t) ? &Entries[static_cast<size_t>(t)] : nullptr;
    }
    if (!e || !e->Loaded || !e->Texture) {
        Device.SetTexture(stage, 0);
        return 0;
    }
    Device.SetTexture(stage, e->Texture);
    return 1;
}

uint8_t CTextureManager::IsLoaded(int32_t index) const { return Valid(index) ? Entries[static_cast<size_t>(index)].Loaded : 0; }

void CTextureManager::Free(int32_t index) {
    if (Valid(index)) ReleaseResource(Entries[static_cast<size_t>(index)]);
}

void CTextureManager::FreeAll() {
    for (TTextureEntry& e : Entries) ReleaseResource(e);
}

bool CTextureManager::Save(const char* path, int32_t index) {
    const TTextureEntry* e = Entry(index);
    if (!e || !e->Loaded || !path) return false;
    int32_t kind = DeviceKind(*e);
    if (kind != TEXKIND_2D && kind != TEXKIND_CUBE && kind != TEXKIND_RENDERTARGET && kind != TEXKIND_CUBERENDERTARGET) {
        Log().Write("Texture %d cannot be saved to %s: its kind (%d) cannot be read back", index, path, kind);
        return false;
    }
    // Passes the device kind, so a cube that came from a file is saved as a cube although its Kind
    // is 0.
    return Device.SaveTexture(path, e->Texture, kind);
}

void* CTextureManager::Lock(int32_t index, uint32_t level, uint32_t& pitch) {
    // Cleared first, so a caller that gets a null pointer also sees a pitch of 0.
    pitch = 0;
    const TTextureEntry* e = Entry(index);
    if (!e || !e->Loaded || (e->Kind != TEXKIND_2D && e->Kind != TEXKIND_RENDERTARGET)) return nullptr;
    return Device.LockLevel(e->Texture, level, DeviceKind(*e), pitch);
}

void CTextureManager::Unlock(int32_t index, uint32_t level) {
    const TTextureEntry* e = Entry(index);
    if (!e || !e->Texture) return;
    Device.UnlockLevel(e->Texture, level, DeviceKind(*e));
}

bool CTextureManager::GetSurface(int32_t index, uint32_t level, GfxSurface& out) const {
    out = GfxSurface();
    const TTextureEntry* e = Entry(index);
    if (!e || !e->Loaded) return false;
    if (e->Kind == TEXKIND_DEPTH) {
        out.Texture = e->DepthSurface;
        return true;
    }
    if (e->Kind == TEXKIND_ANIMATED) return false;
    return Device.GetSurfaceLevel(e->Texture, level, DeviceKind(*e), out);
}

bool CTextureManager::Copy(int32_t source, int32_t target) {
    const TTextureEntry* s = Entry(source);
    const TTextureEntry* t = Entry(target);
    if (!s || !t || !s->Loaded || !t->Loaded) return false;
    return Device.StretchCopy(s->Texture, DeviceKind(*s), t->Texture, DeviceKind(*t));
}

bool CTextureManager::CopyBackBuffer(int32_t index) {
    const TTextureEntry* e = Entry(index);
    if (!e || !e->Loaded || e->Kind == TEXKIND_ANIMATED) return false;
    int32_t kind = DeviceKind(*e);
    // Going by the device kind turns away files that held a cube or a volume, which a test of Kind
    // alone would let through.
    if (kind != TEXKIND_2D && kind != TEXKIND_RENDERTARGET) return false;
    return Device.CopyBackBuffer(e->Texture, kind);
}

int CTextureManager::PushTarget() {
    // TargetStackTop is the index of the last saved pair, -1 when empty. With five slots, a top of
    // 4 gives 4 + 1 >= 5 and the push is refused. A caller must not pop after a refused push, or
    // it would restore an outer caller's pair.
    if (TargetStackTop + 1 >= kTargetStackSize) {
        Log().Write("Render target stack is full (%d targets); the target was not saved", kTargetStackSize);
        return -1;
    }
    TargetStackTop++;
    SavedTargets[TargetStackTop] = Device.GetRenderTarget();
    SavedDepths[TargetStackTop] = Device.GetDepthStencilSurface();
    return 0;
}

// Both entries are checked before the device is touched, so on false the current target stays in
// place. The old target is not saved here: call PushTarget first if it has to come back.
bool CTextureManager::SetTarget(int32_t color, int32_t depth) {
    const TTextureEntry* c = Entry(color);
    if (!c || !c->Loaded || (c->Kind != TEXKIND_RENDERTARGET && c->Kind != TEXKIND_CUBERENDERTARGET)) return false;
    GfxId depthSurface = kGfxNoDepth;
    if (depth >= 0) {
        const TTextureEntry* d = Entry(depth);
        if (!d || !d->Loaded || d->Kind != TEXKIND_DEPTH) return false;
        depthSurface = d->DepthSurface;
    }
    Device.SetRenderTarget(GfxSurface{c->Texture, 0, 0}, depthSurface);
    return true;
}

int CTextureManager::PopTarget() {
    if (TargetStackTop < 0) return -1;
    Device.SetRenderTarget(SavedTargets[TargetStackTop], SavedDepths[TargetStackTop]);
    SavedTargets[TargetStackTop] = GfxSurface();
    SavedDepths[TargetStackTop] = 0;
    TargetStackTop--;
    return 0;
}

void CTextureManager::Update(float seconds) {
    for (TTextureEntry& e : Entries)
        if (e.Kind == TEXKIND_ANIMATED) e.List.Update(seconds);
}

// Releases created 2D textures, targets and depth surfaces. Textures loaded from files and plain
// created cubes are left as they are.
void CTextureManager::OnLostDevice() {
    for (TTextureEntry& e : Entries) {
        bool device = (e.Dynamic && e.Kind == TEXKIND_2D) || e.Kind == TEXKIND_RENDERTARGET ||
                      e.Kind == TEXKIND_CUBERENDERTARGET || e.Kind == TEXKIND_DEPTH;
        if (device && e.Dynamic) ReleaseResource(e);
    }
}

void CTextureManager::OnResetDevice() {
    for (TTextureEntry& e : Entries) {
        bool device = e.Kind == TEXKIND_2D || e.Kind == TEXKIND_RENDERTARGET || e.Kind == TEXKIND_CUBERENDERTARGET ||
                      e.Kind == TEXKIND_DEPTH;
        // The resource is made again at the same index from the stored size, kind and format. The
        // old pixels are not restored, so whoever owns the content must draw or write it again.
        if (device && e.Dynamic && !e.Loaded) e.Loaded = MakeResource(e) ? 1 : 0;
    }
}
