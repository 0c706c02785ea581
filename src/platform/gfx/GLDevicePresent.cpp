/*
 * Builds the off-screen frame that drawing lands in, brings it to the window and reads it back.
 * CreateBackBuffer makes a single-sample colour texture, an optional multisampled twin and a front
 * texture for the gamma-corrected copy. Present folds the samples into the first texture, picks a
 * path by gamma and window, then swaps. ReadFrontBuffer follows the path Present chose and makes
 * the corrected copy late if it is not there yet. GL state is mirrored in members such as DrawFbo
 * and Shadow, so code that changes GL directly must restore it or mark the mirror stale.
 */
#include "platform/gfx/GLDeviceImpl.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/gfx/GLFormats.h"
#include "platform/gfx/PresentPath.h"
#include "platform/window/Window.h"

// Expects the context to be current already. Failure is reported only at the end, so the names of
// the objects made so far stay in the members, where DestroyBackBuffer can delete them.
bool CGLDevice::CreateBackBuffer() {
    // With a limit of 16384 both ways, a request for 20000 x 0 becomes 16384 x 1; GL cannot attach
    // an image with a zero side.
    Width = std::max(1u, std::min(CreateParams.Width, DeviceCaps.MaxTextureWidth));
    Height = std::max(1u, std::min(CreateParams.Height, DeviceCaps.MaxTextureHeight));
    // Types 0 and 1 both mean single-sampled. A count above the limit drops to 0, not to the
    // highest supported one.
    Samples = CreateParams.MultiSampleType >= 2 ? CreateParams.MultiSampleType : 0;
    if (Samples > DeviceCaps.MaxSamples) {
        Log().Write("Multisampling x%u is not available, drawing without", Samples);
        Samples = 0;
    }
    BackDepthFormat = GLDepthFormat(CreateParams.DepthFormat);

    // Unit 16 lies outside units 0 to 7, which the Stage samplers read, so their bindings survive
    // this.
    glActiveTexture(GL_TEXTURE16);
    glGenTextures(1, &BackColor);
    glBindTexture(GL_TEXTURE_2D, BackColor);
    // With a window the frame is stored B, G, R, A like the window's pixels: Mesa picks its
    // storage for an unsized format from the layout given here, and in the window's own order the
    // present blit is a plain copy (llvmpipe otherwise converts every pixel through a shader,
    // ~1.8 ms at 800 x 600). Off-screen the frame goes to reads, which want R, G, B, A (a whole
    // frame read in the other order costs ~0.6 ms more).
    const bool window = CreateParams.Window && CreateParams.Window->Handle();
    if (window) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenRenderbuffers(1, &BackDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, BackDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, BackDepthFormat, Width, Height);
    glGenFramebuffers(1, &BackFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, BackFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, BackColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, HasStencil(BackDepthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, BackDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The layout GL reads fastest is the one it stores.
    GLint order = 0;
    // The query describes the framebuffer bound for reading and is a GL error on an incomplete
    // one; order then stays 0 and counts as not the window's.
    if (ok) glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &order);
    Counters.BackInWindowOrder = order == GL_BGRA;
    if (ok && window && !Counters.BackInWindowOrder)
        Log().Write("The back buffer is not stored in the window's order: every present converts the frame");
    // The multisampled pair has the same size as the back buffer because a resolving blit cannot
    // scale. Both attachments need the same sample count to be complete.
    if (Samples) {
        glGenRenderbuffers(1, &MsColor);
        glBindRenderbuffer(GL_RENDERBUFFER, MsColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, GL_RGBA8, Width, Height);
        glGenRenderbuffers(1, &MsDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, MsDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, BackDepthFormat, Width, Height);
        glGenFramebuffers(1, &MsFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, MsFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, MsColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, HasStencil(BackDepthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, MsDepth);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glGenTextures(1, &FrontColor);
    glBindTexture(GL_TEXTURE_2D, FrontColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // This texture keeps GL's default mipmapping filter; with one level stored, it is complete
    // only because of this limit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &FrontFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, FrontFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FrontColor, 0);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The bindings were changed behind the cached state, so that state is dropped. Nothing has
    // been drawn yet, hence no samples to resolve, and BackFilter repeats the filter given to
    // BackColor above so that RampPass can compare against it.
    DrawFbo = 0;
    Shadow.Valid = false;
    BackResolved = true;
    BackFilter = GL_NEAREST;
    BackStencil = TGLStencil();
    FrontValid = false;
    PresentPath = GfxPresentPath::Keep;
    if (!ok) Log().Write("Cant create a %ux%u back buffer", Width, Height);
    return ok;
}

void CGLDevice::DestroyBackBuffer() {
    // Render-target bindings that used the back buffer's depth go with it.
    for (auto it = Fbos.begin(); it != Fbos.end();) {
        // A zero texture or depth name in the key stands for the back buffer's own attachment.
        // erase returns the next entry, so the iterator advances only in the other branch.
        if (it->Color.Texture == 0 || it->Depth == 0) {
            glDeleteFramebuffers(1, &it->Name);
            it = Fbos.erase(it);
        } else {
            ++it;
        }
    }
    // GL ignores zero names, so this also works without multisampling. Zeroing the members
    // afterwards makes a second call harmless.
    GLuint fbos[] = {BackFbo, MsFbo, FrontFbo};
    glDeleteFramebuffers(3, fbos);
    GLuint rbs[] = {BackDepth, MsColor, MsDepth};
    glDeleteRenderbuffers(3, rbs);
    GLuint texs[] = {BackColor, FrontColor};
    glDeleteTextures(2, texs);
    BackFbo = MsFbo = FrontFbo = BackDepth = MsColor = MsDepth = BackColor = FrontColor = 0;
}

void CGLDevice::ResolveBackBuffer() {
    // Without multisampling, drawing is already in BackColor. The flag spares a second blit when a
    // read follows a present with no drawing in between.
    if (!Samples || BackResolved) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, MsFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, BackFbo);
    // The scissor test also clips blits, and would leave part of the frame unresolved. StatesDirty
    // asks for the state to be applied again later.
    if (Shadow.Scissor) {
        glDisable(GL_SCISSOR_TEST);
        Shadow.Scissor = false;
        StatesDirty = true;
    }
    glBlitFramebuffer(0, 0, Width, Height, 0, 0, Width, Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Only the draw binding is put back; code that reads afterwards binds its own read
    // framebuffer.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFbo);
    BackResolved = true;
}

// Draws BackColor through the ramp over the whole of fbo. Callers resolve the samples first, since
// only the single-sample texture is read here, and rebind DrawFbo afterwards.
void CGLDevice::RampPass(GLuint fbo, int width, int height, bool flip) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    // Each state that could clip, blend or discard the strip is overridden, whatever the last draw
    // left. In line mode, for instance, only the edges of the two triangles would appear.
    glViewport(0, 0, width, height);
    glDepthRange(0, 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(PresentProgram);
    // A program keeps its uniform values between uses, so the flip is sent only on change. It must
    // follow glUseProgram, because glUniform1i writes to the program in use.
    if (PresentFlipValue != int(flip)) {
        glUniform1i(PresentFlip, flip ? 1 : 0);
        PresentFlipValue = int(flip);
    }
    // A window of another size than the back buffer is filled by a scaled frame.
    const GLint filter = (width == int(Width) && height == int(Height)) ? GL_NEAREST : GL_LINEAR;
    glActiveTexture(GL_TEXTURE16);
    glBindTexture(GL_TEXTURE_2D, BackColor);
    if (BackFilter != filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        BackFilter = filter;
    }
    glActiveTexture(GL_TEXTURE17);
    glBindTexture(GL_TEXTURE_2D, RampTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(EmptyVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(CurrentVao);
    // The program and many states were changed without the caches knowing; clearing them makes the
    // next draw set its own again.
    UsedProgram = 0;
    Shadow.Valid = false;
    StatesDirty = true;
}

void CGLDevice::Present() {
    if (!MakeCurrent()) return;
    ResolveBackBuffer();
    CGLContext* window = CreateParams.Window && CreateParams.Window->Handle() ? &Context : nullptr;
    PresentPath = ChoosePresentPath(Gamma, window != nullptr);
    // A corrected copy from the previous frame must not answer reads of this one.
    FrontValid = false;
    int dw = 0, dh = 0;
    // The drawable size is in pixels and can exceed the window's size on high-density displays.
    if (window) SDL_GL_GetDrawableSize(CreateParams.Window->Handle(), &dw, &dh);
    switch (PresentPath) {
    case GfxPresentPath::Keep:
        // The reads take the back buffer itself.
        break;
    case GfxPresentPath::Blit: {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, BackFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (Shadow.Scissor) {
            glDisable(GL_SCISSOR_TEST);
            Shadow.Scissor = false;
            StatesDirty = true;
        }
        // The back buffer's rows run top first, the window's bottom up: flip while scaling.
        GLenum filter = (dw == int(Width) && dh == int(Height)) ? GL_NEAREST : GL_LINEAR;
        // The destination runs from dh down to 0, so in a 600-row window the frame's row 0 lands
        // in row 599, the top one.
        glBlitFramebuffer(0, 0, Width, Height, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, filter);
        Counters.PresentBlits++;
        break;
    }
    case GfxPresentPath::RampToFront:
        RampPass(FrontFbo, int(Width), int(Height), false);
        FrontValid = true;
        Counters.PresentPasses++;
        break;
    case GfxPresentPath::RampToWindow:
        // FrontValid stays false here, which leaves the second ramp pass to ReadFrontBuffer.
        RampPass(0, dw, dh, true);
        Counters.PresentPasses++;
        break;
    }
    if (window) window->Swap();
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFbo);
}

void CGLDevice::SetGammaRamp(const GfxGammaRamp& ramp) {
    // Stored before the context check, so the next Present chooses its path by the new ramp even
    // if the upload is skipped.
    Gamma = ramp;
    if (!MakeCurrent()) return;
    uint16_t texels[256 * 4];
    for (int i = 0; i < 256; i++) {
        texels[i * 4 + 0] = ramp.Red[i];
        texels[i * 4 + 1] = ramp.Green[i];
        texels[i * 4 + 2] = ramp.Blue[i];
        // Full alpha: 65535 reads as 1.0 in a normalised 16-bit texture.
        texels[i * 4 + 3] = 65535;
    }
    glActiveTexture(GL_TEXTURE17);
    glBindTexture(GL_TEXTURE_2D, RampTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_SHORT, texels);
    glActiveTexture(GL_TEXTURE0);
}

// Takes a rectangle in back buffer coordinates, rows top first; out needs w * h * 4 bytes. A
// rectangle that reaches outside the frame is refused whole, not clipped.
bool CGLDevice::ReadFrontBuffer(int x, int y, int w, int h, uint8_t* out) {
    if (!out || w <= 0 || h <= 0 || x < 0 || y < 0 || !MakeCurrent()) return false;
    // Summed in 64 bits because x = 2147483647 with w = 2 would overflow an int and could slip
    // past the bound.
    if (uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
    GLuint source = BackFbo;
    if (PresentPathRunsRamp(PresentPath)) {
        // The ramp went straight to the window: it is run into the front buffer only when
        // someone asks for the frame.
        if (!FrontValid) {
            ResolveBackBuffer();
            RampPass(FrontFbo, int(Width), int(Height), false);
            FrontValid = true;
            glBindFramebuffer(GL_FRAMEBUFFER, DrawFbo);
        }
        source = FrontFbo;
    } else {
        ResolveBackBuffer();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return glGetError() == GL_NO_ERROR;
}
