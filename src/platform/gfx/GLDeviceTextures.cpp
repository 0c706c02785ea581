/*
 * Creates, fills and releases textures and depth surfaces, chooses the render target and copies or
 * reads surfaces. Ids are one-based places in TextureList, and id 0 stands for the back buffer or
 * no texture, depending on the call. SetRenderTarget replaces unusable ids, then TargetFbo finds
 * or builds a framebuffer for the pair and keeps it in Fbos until DropFbos removes it with its
 * texture. DrawFbo and Bound record what GL has bound, so code that binds something else for a
 * moment must restore it or work on another unit.
 */
#include "platform/gfx/GLDeviceImpl.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/gfx/GLFormats.h"

const GfxTextureDesc* CGLDevice::TextureDesc(GfxId texture) const {
    const TGLTexture* t = FindTexture(texture);
    return t ? &t->Desc : nullptr;
}

// A depth surface becomes a renderbuffer with one level; other types become GL textures with
// storage for their whole chain but undefined contents until UpdateTexture fills them. Returns 0
// on refusal, and otherwise the new record's place in the list, which is why the id is taken after
// push_back.
GfxId CGLDevice::CreateTexture(const GfxTextureDesc& desc) {
    if (!MakeCurrent()) return 0;
    uint32_t maxSize = DeviceCaps.MaxTextureWidth;
    if (desc.Width == 0 || desc.Height == 0 || desc.Width > maxSize || desc.Height > maxSize) return 0;
    TGLTexture t;
    t.Live = true;
    t.Desc = desc;
    if (desc.Type == GfxTextureType::DepthSurface) {
        t.DepthFormat = GLDepthFormat(desc.Format);
        glGenRenderbuffers(1, &t.Name);
        glBindRenderbuffer(GL_RENDERBUFFER, t.Name);
        glRenderbufferStorage(GL_RENDERBUFFER, t.DepthFormat, desc.Width, desc.Height);
        t.Desc.Levels = 1;
        TextureList.push_back(t);
        return static_cast<GfxId>(TextureList.size());
    }
    uint32_t depth = desc.Type == GfxTextureType::Volume ? desc.Depth : 1;
    if (depth == 0 || depth > maxSize) return 0;
    if (desc.Type == GfxTextureType::Cube && desc.Width != desc.Height) return 0;
    uint32_t chain = FullChain(desc.Width, desc.Height, depth);
    // An automatic or zero level count means the full chain, and a larger request is cut to it:
    // 256x64 has 9 levels, so 20 becomes 9. With AutoMipmap, Desc reports 1 level while t.Levels
    // keeps the real count.
    t.Levels = desc.AutoMipmap || desc.Levels == 0 ? chain : std::min(desc.Levels, chain);
    t.Desc.Levels = desc.AutoMipmap ? 1 : t.Levels;
    t.Target = desc.Type == GfxTextureType::Cube ? GL_TEXTURE_CUBE_MAP
               : desc.Type == GfxTextureType::Volume ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    TGLFormat format = GLTextureFormat(desc.Format);
    glGenTextures(1, &t.Name);
    // Bound is not told of this bind, so it has to happen on a unit that SetTexture does not
    // track.
    glActiveTexture(GL_TEXTURE16);
    glBindTexture(t.Target, t.Name);
    for (uint32_t level = 0; level < t.Levels; level++) {
        GLsizei w = std::max(1u, desc.Width >> level), h = std::max(1u, desc.Height >> level);
        if (t.Target == GL_TEXTURE_3D) {
            glTexImage3D(GL_TEXTURE_3D, level, format.Internal, w, h, std::max(1u, depth >> level), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        } else if (t.Target == GL_TEXTURE_CUBE_MAP) {
            for (int f = 0; f < 6; f++)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, format.Internal, w, h, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr);
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, format.Internal, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    // GL's default maximum level is 1000; without this a shortened chain would count as incomplete
    // when a mip filter is used.
    glTexParameteri(t.Target, GL_TEXTURE_MAX_LEVEL, t.Levels - 1);
    glTexParameteriv(t.Target, GL_TEXTURE_SWIZZLE_RGBA, format.Swizzle);
    glBindTexture(t.Target, 0);
    glActiveTexture(GL_TEXTURE0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &t.Name);
        Log().Write("Cant create a %ux%u texture of format %u", desc.Width, desc.Height, desc.Format);
        return 0;
    }
    TextureList.push_back(t);
    return static_cast<GfxId>(TextureList.size());
}

bool CGLDevice::UpdateTexture(GfxId texture, uint32_t face, uint32_t level, const void* pixels, GfxPixels layout,
                              uint32_t rowPitch) {
    TGLTexture* t = FindTexture(texture);
    if (!t || !pixels || t->Desc.Type == GfxTextureType::DepthSurface || !MakeCurrent()) return false;
    if (level >= t->Levels || face >= (t->Target == GL_TEXTURE_CUBE_MAP ? 6u : 1u)) return false;
    uint32_t w = std::max(1u, t->Desc.Width >> level), h = std::max(1u, t->Desc.Height >> level);
    uint32_t pixel = GfxPixelSize(layout);
    // rowPitch is in bytes and 0 means tightly packed. GL wants the row length in pixels, so the
    // pitch must be a whole number of pixels: 100 BGRA8 pixels with a pitch of 512 give a row
    // length of 128.
    if (rowPitch != 0 && (rowPitch % pixel != 0 || rowPitch < w * pixel)) return false;
    GLenum format, type;
    GLPixelTransfer(layout, format, type);
    glActiveTexture(GL_TEXTURE16);
    glBindTexture(t->Target, t->Name);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch ? GLint(rowPitch / pixel) : 0);
    if (t->Target == GL_TEXTURE_3D) {
        uint32_t d = std::max(1u, t->Desc.Depth >> level);
        glTexSubImage3D(GL_TEXTURE_3D, level, 0, 0, 0, w, h, d, format, type, pixels);
    } else {
        GLenum target = t->Target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        glTexSubImage2D(target, level, 0, 0, w, h, format, type, pixels);
    }
    // The row length is context state and would skew later uploads if it stayed set.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // A cube map builds its mips only when face 5 arrives, so the faces have to be uploaded with
    // face 5 last; earlier faces alone leave the smaller levels as they were.
    if (t->Desc.AutoMipmap && level == 0 && t->Levels > 1 && (t->Target != GL_TEXTURE_CUBE_MAP || face == 5))
        glGenerateMipmap(t->Target);
    glBindTexture(t->Target, 0);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void CGLDevice::DropFbos(GfxId texture) {
    for (auto it = Fbos.begin(); it != Fbos.end();) {
        if (it->Color.Texture == texture || it->Depth == texture) {
            // GL falls back to framebuffer 0 when the bound one is deleted, and DrawFbo has to say
            // the same.
            if (DrawFbo == it->Name) DrawFbo = 0;
            glDeleteFramebuffers(1, &it->Name);
            it = Fbos.erase(it);
        } else {
            ++it;
        }
    }
}

void CGLDevice::ReleaseTexture(GfxId texture) {
    TGLTexture* t = FindTexture(texture);
    if (!t || !MakeCurrent()) return;
    // Unbind before deleting: GL may give the freed name to a new texture, and a stale Bound entry
    // would then make SetTexture skip a bind it needs.
    for (uint32_t s = 0; s < kGfxSamplers; s++)
        if (Textures[s] == texture) SetTexture(s, 0);
    // Noted before the record is cleared but acted on last, so that the back buffer is chosen once
    // the old framebuffers are gone.
    bool wasTarget = Target.Texture == texture || TargetDepth == texture;
    DropFbos(texture);
    if (t->Desc.Type == GfxTextureType::DepthSurface) glDeleteRenderbuffers(1, &t->Name);
    else glDeleteTextures(1, &t->Name);
    *t = TGLTexture();
    if (wasTarget) SetRenderTarget(GfxSurface(), 0);
}

void CGLDevice::SetTexture(uint32_t stage, GfxId texture) {
    if (stage >= kGfxSamplers || !MakeCurrent()) return;
    const TGLTexture* t = FindTexture(texture);
    if (!t || t->Desc.Type == GfxTextureType::DepthSurface) {
        t = nullptr;
        texture = 0;
    }
    if (Textures[stage] == texture) {
        Stats.StatesSkipped++;
        return;
    }
    Textures[stage] = texture;
    int slot = !t ? -1 : t->Target == GL_TEXTURE_CUBE_MAP ? 1 : t->Target == GL_TEXTURE_3D ? 2 : 0;
    static const GLenum targets[3] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D};
    glActiveTexture(GL_TEXTURE0 + stage);
    for (int k = 0; k < 3; k++) {
        // Each unit has separate 2D, cube and 3D bindings. The ones this texture does not use get
        // White[k], so no earlier texture stays bound there. A slot of -1 matches no k and gives
        // White for all three.
        GLuint want = k == slot ? t->Name : White[k];
        if (Bound[stage][k] != want) {
            glBindTexture(targets[k], want);
            Bound[stage][k] = want;
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

bool CGLDevice::SurfaceSize(const GfxSurface& surface, uint32_t& width, uint32_t& height) const {
    if (surface.Texture == 0) {
        width = Width;
        height = Height;
        return true;
    }
    const TGLTexture* t = FindTexture(surface.Texture);
    if (!t) {
        width = height = 0;
        return false;
    }
    // Mips halve and stop at 1: level 7 of a 256x64 texture is 2x1.
    width = std::max(1u, t->Desc.Width >> surface.Level);
    height = std::max(1u, t->Desc.Height >> surface.Level);
    return true;
}

// Texture ids passed in must be live, as the lookups below are used unchecked; SetRenderTarget
// sees to that. Depth 0 attaches the back buffer's depth, and kGfxNoDepth attaches none.
GLuint CGLDevice::TargetFbo(const GfxSurface& color, GfxId depth) {
    if (color.Texture == 0 && depth == 0) return Samples ? MsFbo : BackFbo;
    for (const TGLFbo& f : Fbos)
        if (f.Color == color && f.Depth == depth) return f.Name;
    TGLFbo f;
    f.Color = color;
    f.Depth = depth;
    glGenFramebuffers(1, &f.Name);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f.Name);
    if (color.Texture == 0) {
        if (Samples) glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, MsColor);
        else glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, BackColor, 0);
    } else {
        const TGLTexture* t = FindTexture(color.Texture);
        GLenum target = t->Target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + color.Face : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, t->Name, color.Level);
    }
    if (depth == 0) {
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, HasStencil(BackDepthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, Samples ? MsDepth : BackDepth);
    } else if (depth != kGfxNoDepth) {
        const TGLTexture* d = FindTexture(depth);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, HasStencil(d->DepthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, d->Name);
    }
    // An incomplete pair is logged yet still cached, so the message comes when the pair is built
    // rather than on each switch to it.
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log().Write("Render target %u (face %u) with depth %u cannot be drawn into", color.Texture, color.Face, depth);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFbo);
    Fbos.push_back(f);
    return f.Name;
}

void CGLDevice::SetRenderTarget(const GfxSurface& color, GfxId depthSurface) {
    if (!MakeCurrent()) return;
    GfxSurface c = color;
    const TGLTexture* t = FindTexture(c.Texture);
    if (!t || !t->Desc.RenderTarget || c.Level >= t->Levels ||
        c.Face >= (t->Target == GL_TEXTURE_CUBE_MAP ? 6u : 1u) || t->Target == GL_TEXTURE_3D)
        c = GfxSurface();
    GfxId d = depthSurface;
    if (d != 0 && d != kGfxNoDepth) {
        const TGLTexture* dt = FindTexture(d);
        if (!dt || dt->Desc.Type != GfxTextureType::DepthSurface) d = 0;
    }
    Target = c;
    TargetDepth = d;
    GLuint fbo = TargetFbo(c, d);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    DrawFbo = fbo;
    uint32_t w = 0, h = 0;
    SurfaceSize(c, w, h);
    // Choosing a target resets the viewport to cover it. Target is already set here because
    // SetViewport clamps against it.
    GfxViewport v;
    v.Width = w;
    v.Height = h;
    SetViewport(v);
}

// Returns 0 when the surface cannot be read. Texture surfaces share ReadHelperFbo, whose
// attachment is replaced on each call, so use the result before the next one. The back buffer is
// resolved first, as glReadPixels cannot read a multisampled framebuffer.
GLuint CGLDevice::ReadFbo(const GfxSurface& surface, uint32_t& width, uint32_t& height) {
    if (!SurfaceSize(surface, width, height)) return 0;
    if (surface.Texture == 0) {
        ResolveBackBuffer();
        return BackFbo;
    }
    const TGLTexture* t = FindTexture(surface.Texture);
    if (t->Desc.Type == GfxTextureType::DepthSurface || t->Target == GL_TEXTURE_3D || surface.Level >= t->Levels ||
        surface.Face >= (t->Target == GL_TEXTURE_CUBE_MAP ? 6u : 1u))
        return 0;
    if (!ReadHelperFbo) glGenFramebuffers(1, &ReadHelperFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ReadHelperFbo);
    GLenum target = t->Target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface.Face : GL_TEXTURE_2D;
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, t->Name, surface.Level);
    return ReadHelperFbo;
}

bool CGLDevice::StretchCopy(const GfxSurface& source, const GfxSurface& target, bool linear) {
    if (!MakeCurrent()) return false;
    uint32_t sw = 0, sh = 0, tw = 0, th = 0;
    GLuint src = ReadFbo(source, sw, sh);
    const TGLTexture* tt = FindTexture(target.Texture);
    if (!src || (target.Texture && (!tt || tt->Desc.Type == GfxTextureType::DepthSurface || tt->Target == GL_TEXTURE_3D)))
        return false;
    if (target.Texture && (target.Level >= tt->Levels || target.Face >= (tt->Target == GL_TEXTURE_CUBE_MAP ? 6u : 1u)))
        return false;
    SurfaceSize(target, tw, th);
    // The target drawn as a render target without depth, whatever its usage.
    GLuint dst;
    if (target.Texture == 0) {
        dst = Samples ? MsFbo : BackFbo;
    } else {
        GLuint f = 0;
        glGenFramebuffers(1, &f);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f);
        GLenum t2 = tt->Target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + target.Face : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t2, tt->Name, target.Level);
        dst = f;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    // Blits are clipped by the scissor box, which Clear may have left on. Shadow follows the
    // change, and StatesDirty makes the next ApplyRenderStates compare again.
    if (Shadow.Scissor) {
        glDisable(GL_SCISSOR_TEST);
        Shadow.Scissor = false;
        StatesDirty = true;
    }
    if (Shadow.ColorMask != 0xF) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        Shadow.ColorMask = 0xF;
        StatesDirty = true;
    }
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
    if (target.Texture != 0) glDeleteFramebuffers(1, &dst);
    else BackResolved = false;
    // Deleting the bound temporary framebuffer leaves GL on 0, so the recorded one is bound again.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFbo);
    return true;
}

// Fills out with RGBA bytes, w * h * 4 in all: 64x32 needs 8192. The rectangle must lie wholly
// inside the surface, as it is refused rather than cut.
bool CGLDevice::ReadPixels(const GfxSurface& source, int x, int y, int w, int h, uint8_t* out) {
    if (!out || w <= 0 || h <= 0 || x < 0 || y < 0 || !MakeCurrent()) return false;
    uint32_t sw = 0, sh = 0;
    GLuint fbo = ReadFbo(source, sw, sh);
    // The 64-bit sums keep x + w and y + h from overflowing int.
    if (!fbo || uint64_t(x) + w > sw || uint64_t(y) + h > sh) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return glGetError() == GL_NO_ERROR;
}
