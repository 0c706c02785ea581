// The render device's textures: made, loaded from picture files, saved, locked and copied.
#include "render/RenderDevice.h"

#include <algorithm>
#include <vector>

#include "image/Dds.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"

// Each failure leaves out at 0, so a caller may test either the result or the id. Volume and depth
// kinds fall to the default case: depth surfaces have their own method, and volumes come from
// LoadTextureMemory. Only plain 2D textures ask for automatic mipmaps.
bool CRenderDevice::CreateTexture(GfxId& out, uint32_t width, uint32_t height, int kind, uint32_t format) {
    out = 0;
    if (!Device) return false;
    GfxTextureDesc desc;
    desc.Width = width;
    desc.Height = height;
    desc.Format = format;
    desc.Levels = 1;
    switch (kind) {
    case TEXKIND_2D: desc.AutoMipmap = true; break;
    case TEXKIND_RENDERTARGET: desc.RenderTarget = true; break;
    case TEXKIND_CUBE:
    case TEXKIND_CUBERENDERTARGET:
        desc.Type = GfxTextureType::Cube;
        // The faces of a cube are square, so the height argument is ignored: a call with 256 x 128
        // makes faces of 256 x 256.
        desc.Height = width;
        desc.RenderTarget = kind == TEXKIND_CUBERENDERTARGET;
        break;
    default: return false;
    }
    out = Device->CreateTexture(desc);
    return out != 0;
}

// The format is fixed at FMT_D16. The result is an ordinary texture id, so it is given back
// through ReleaseTexture like the others.
bool CRenderDevice::CreateDepthSurface(GfxId& out, uint32_t width, uint32_t height) {
    out = 0;
    if (!Device) return false;
    GfxTextureDesc desc;
    desc.Type = GfxTextureType::DepthSurface;
    desc.Width = width;
    desc.Height = height;
    desc.Format = FMT_D16;
    out = Device->CreateTexture(desc);
    return out != 0;
}

// width and height are an upper bound, not the final size; 0 for both keeps the picture's own
// size. kind is an output, written only on success, while out is 0 after each failure.
bool CRenderDevice::LoadTextureMemory(GfxId& out, const void* data, size_t size, const char* name, uint32_t width,
                                      uint32_t height, int& kind) {
    out = 0;
    if (!Device || !data) return false;
    TImage image;
    // The upload below hands over RGBA8 pixels, so a compressed picture has to be unpacked first.
    // A null name becomes an empty one.
    if (!LoadImageFromMemory(data, size, name ? name : "", image, false) || !DecompressImage(image)) return false;
    uint32_t want = std::max(width, height);
    // Only the longer sides are compared. For a request of 256 x 128, want is 256: a 1024 x 512
    // picture is shrunk, a 200 x 100 one is left alone and is never enlarged.
    if (want > 0 && std::max(image.Width, image.Height) > want) ShrinkImage(image, want);
    uint32_t limit = MaxTextureWidth();
    // The device's own limit holds even when the caller asked for no limit.
    if (std::max(image.Width, image.Height) > limit) ShrinkImage(image, limit);
    GfxTextureDesc desc;
    // Size and level count are read after both shrink steps, so the texture matches the pixel data
    // sent to it.
    desc.Width = image.Width;
    desc.Height = image.Height;
    desc.Depth = image.Depth;
    desc.Levels = image.Levels;
    desc.Format = FMT_A8R8G8B8;
    desc.Type = image.Kind == ImageKind::Volume ? GfxTextureType::Volume
                : image.Kind == ImageKind::Cube ? GfxTextureType::Cube
                                                : GfxTextureType::Tex2D;
    GfxId texture = Device->CreateTexture(desc);
    if (!texture) return false;
    for (uint32_t face = 0; face < image.Faces; face++)
        for (uint32_t level = 0; level < image.Levels; level++)
            Device->UpdateTexture(texture, face, level, image.LevelData(face, level), GfxPixels::RGBA8);
    // The caller learns here what the file held; it needs the kind later for SaveTexture,
    // LockLevel and the copies, which choose by it.
    kind = image.Kind == ImageKind::Volume ? TEXKIND_VOLUME : image.Kind == ImageKind::Cube ? TEXKIND_CUBE : TEXKIND_2D;
    out = texture;
    return true;
}

// The file is read whole, up to kMaxImageFileBytes, and its path goes along as the name for the
// decoder. width, height and kind work as in LoadTextureMemory.
bool CRenderDevice::LoadTextureFile(GfxId& out, const char* path, uint32_t width, uint32_t height, int& kind) {
    out = 0;
    if (!Device || !path) return false;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, kMaxImageFileBytes)) return false;
    return LoadTextureMemory(out, bytes.data(), bytes.size(), path, width, height, kind);
}

// Writes DDS data whatever the extension of path, and only level 0 of each face; smaller levels
// are not kept.
bool CRenderDevice::SaveTexture(const char* path, GfxId texture, int kind) {
    if (!Device || !path) return false;
    const GfxTextureDesc* desc = Device->TextureDesc(texture);
    if (!desc) return false;
    TImage image;
    bool cube = kind == TEXKIND_CUBE || kind == TEXKIND_CUBERENDERTARGET;
    // The kind must agree with what the device knows. TEXKIND_2D given for a cube texture is
    // refused because cube is false while the description says Cube; volume and depth kinds are
    // refused outright.
    if (cube != (desc->Type == GfxTextureType::Cube) ||
        (kind != TEXKIND_2D && kind != TEXKIND_RENDERTARGET && !cube)) {
        Log().Write("Cant save texture %u of kind %d", texture, kind);
        return false;
    }
    if (!image.Allocate(cube ? ImageKind::Cube : ImageKind::Texture2D, PixelFormat::RGBA8, desc->Width, desc->Height,
                        1, 1))
        return false;
    for (uint32_t face = 0; face < image.Faces; face++)
        if (!Device->ReadPixels(GfxSurface{texture, face, 0}, 0, 0, int(desc->Width), int(desc->Height),
                                image.LevelData(face, 0)))
            return false;
    std::vector<uint8_t> dds;
    // The DDS is built in memory first, so a failure while reading pixels or encoding leaves an
    // existing file at path untouched.
    if (!WriteDds(image, dds) || !WriteFileAtomic(path, dds.data(), dds.size())) {
        Log().Write("Cant write %s", path);
        return false;
    }
    return true;
}

void CRenderDevice::ReleaseTexture(GfxId& texture, int) {
    // Every kind is released, depth surfaces and cube targets too: nothing outlives its handle.
    if (Device && texture) Device->ReleaseTexture(texture);
    // The caller's id is cleared, so releasing it a second time does nothing.
    texture = 0;
}

// The surface is on face 0, which for a cube means its first face alone. On failure out is a
// default surface.
bool CRenderDevice::GetSurfaceLevel(GfxId texture, uint32_t level, int kind, GfxSurface& out) const {
    out = GfxSurface();
    if (!Device || !Device->TextureDesc(texture) || kind == TEXKIND_VOLUME) return false;
    out = GfxSurface{texture, 0, level};
    return true;
}

// Hands out a buffer in main memory, not the texture's own storage. It starts as zeros rather than
// as the texture's present pixels, so the caller should fill the whole level. Nothing reaches the
// texture before UnlockLevel.
void* CRenderDevice::LockLevel(GfxId texture, uint32_t level, int kind, uint32_t& pitch) {
    pitch = 0;
    if (!Device || (kind != TEXKIND_2D && kind != TEXKIND_RENDERTARGET)) return nullptr;
    const GfxTextureDesc* desc = Device->TextureDesc(texture);
    if (!desc || desc->Type != GfxTextureType::Tex2D || level >= std::max(desc->Levels, 1u)) return nullptr;
    // Each level halves the size but no side drops below 1: level 7 of a 256 x 64 texture is 2 x
    // 1, with a pitch of 8 bytes.
    uint32_t w = std::max(1u, desc->Width >> level), h = std::max(1u, desc->Height >> level);
    for (TLockedLevel& l : Locked)
        if (l.Texture == texture && l.Level == level) {
            // Locking a level that is already locked returns the same buffer with what was written
            // to it. Locks are not counted: one UnlockLevel ends them all.
            pitch = w * 4;
            return l.Pixels.data();
        }
    Locked.push_back({texture, level, std::vector<uint8_t>(size_t(w) * h * 4)});
    pitch = w * 4;
    return Locked.back().Pixels.data();
}

// Sends the buffer to the texture and drops it; a level that was not locked is ignored. The pixels
// go up as BGRA8, unlike the RGBA8 of decoded pictures, so code that fills a locked level must
// write blue first.
void CRenderDevice::UnlockLevel(GfxId texture, uint32_t level, int kind) {
    for (auto it = Locked.begin(); it != Locked.end(); ++it) {
        if (it->Texture != texture || it->Level != level) continue;
        if (Device) Device->UpdateTexture(texture, 0, level, it->Pixels.data(), GfxPixels::BGRA8);
        Locked.erase(it);
        // The erase makes the iterator invalid, so the loop must end here.
        return;
    }
}

// Copies level 0 to level 0 between flat textures only; cubes, volumes and depth surfaces are
// refused.
bool CRenderDevice::StretchCopy(GfxId source, int sourceKind, GfxId target, int targetKind) {
    auto flat = [](int k) { return k == TEXKIND_2D || k == TEXKIND_RENDERTARGET; };
    if (!Device || !flat(sourceKind) || !flat(targetKind) || !source || !target) return false;
    return Device->StretchCopy(GfxSurface{source, 0, 0}, GfxSurface{target, 0, 0}, true);
}

bool CRenderDevice::CopyBackBuffer(GfxId target, int kind) {
    if (!Device || !target || kind == TEXKIND_VOLUME || kind == TEXKIND_DEPTH) return false;
    // A default surface as the source stands for the back buffer. A cube target receives the
    // picture on face 0.
    return Device->StretchCopy(GfxSurface(), GfxSurface{target, 0, 0}, true);
}

bool CRenderDevice::IsVertexShaderSupported(uint32_t major, uint32_t minor) const {
    GfxCaps caps = Device ? Device->Caps() : GfxBackend.AdapterCaps();
    // The version is packed with major in the high byte, so plain comparison orders it: 2.1 is
    // 0x201 and 3.0 is 0x300.
    return caps.VertexShaderVersion >= (major << 8 | minor);
}

// Works before the device exists by asking the adapter instead.
uint32_t CRenderDevice::MaxTextureWidth() const {
    return Device ? Device->Caps().MaxTextureWidth : GfxBackend.AdapterCaps().MaxTextureWidth;
}

// The first argument plays no part; the answer depends on the format alone.
bool CRenderDevice::CheckTextureFormat(uint32_t, uint32_t format) const {
    switch (format) {
    case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_R5G6B5: case FMT_X1R5G5B5: case FMT_A1R5G5B5:
    case FMT_A4R4G4B4: case FMT_A8: case FMT_L8: case FMT_A8L8: case FMT_V8U8: case FMT_A8B8G8R8:
    case FMT_X8B8G8R8: case FMT_R16F: case FMT_G16R16F: case FMT_A16B16G16R16F: case FMT_R32F:
    case FMT_G32R32F: case FMT_A32B32G32R32F:
        return true;
    default:
        // The compressed formats are decoded on upload.
        return format == 0x31545844u || format == 0x32545844u || format == 0x33545844u ||
               format == 0x34545844u || format == 0x35545844u;
    }
}
