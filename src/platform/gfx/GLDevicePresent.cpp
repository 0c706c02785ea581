#include "platform/gfx/GLDeviceImpl.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/gfx/GLFormats.h"
#include "platform/window/Window.h"

bool CGLDevice::CreateBackBuffer() {
    Width = std::max(1u, std::min(CreateParams.Width, DeviceCaps.MaxTextureWidth));
    Height = std::max(1u, std::min(CreateParams.Height, DeviceCaps.MaxTextureHeight));
    Samples = CreateParams.MultiSampleType >= 2 ? CreateParams.MultiSampleType : 0;
    if (Samples > DeviceCaps.MaxSamples) {
        Log().Write("Multisampling x%u is not available, drawing without", Samples);
        Samples = 0;
    }
    BackDepthFormat = GLDepthFormat(CreateParams.DepthFormat);

    glActiveTexture(GL_TEXTURE16);
    glGenTextures(1, &BackColor);
    glBindTexture(GL_TEXTURE_2D, BackColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &FrontFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, FrontFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FrontColor, 0);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawFbo = 0;
    Shadow.Valid = false;
    BackResolved = true;
    if (!ok) Log().Write("Cant create a %ux%u back buffer", Width, Height);
    return ok;
}

void CGLDevice::DestroyBackBuffer() {
    // Render-target bindings that used the back buffer's depth go with it.
    for (auto it = Fbos.begin(); it != Fbos.end();) {
        if (it->Color.Texture == 0 || it->Depth == 0) {
            glDeleteFramebuffers(1, &it->Name);
            it = Fbos.erase(it);
        } else {
            ++it;
        }
    }
    GLuint fbos[] = {BackFbo, MsFbo, FrontFbo};
    glDeleteFramebuffers(3, fbos);
    GLuint rbs[] = {BackDepth, MsColor, MsDepth};
    glDeleteRenderbuffers(3, rbs);
    GLuint texs[] = {BackColor, FrontColor};
    glDeleteTextures(2, texs);
    BackFbo = MsFbo = FrontFbo = BackDepth = MsColor = MsDepth = BackColor = FrontColor = 0;
}

void CGLDevice::ResolveBackBuffer() {
    if (!Samples || BackResolved) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, MsFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, BackFbo);
    if (Shadow.Scissor) {
        glDisable(GL_SCISSOR_TEST);
        Shadow.Scissor = false;
        StatesDirty = true;
    }
    glBlitFramebuffer(0, 0, Width, Height, 0, 0, Width, Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFbo);
    BackResolved = true;
}

void CGLDevice::Present() {
    if (!MakeCurrent()) return;
    ResolveBackBuffer();
    // The present pass: back buffer -> gamma ramp -> front buffer, rows kept top first.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FrontFbo);
    glViewport(0, 0, Width, Height);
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
    glUniform1i(PresentFlip, 0);
    glActiveTexture(GL_TEXTURE16);
    glBindTexture(GL_TEXTURE_2D, BackColor);
    glActiveTexture(GL_TEXTURE17);
    glBindTexture(GL_TEXTURE_2D, RampTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(EmptyVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (CreateParams.Window && CreateParams.Window->Handle()) {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(CreateParams.Window->Handle(), &dw, &dh);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, FrontFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The window's rows run bottom up: flip while scaling to its size.
        GLenum filter = (dw == int(Width) && dh == int(Height)) ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, Width, Height, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, filter);
        Context.Swap();
    }
    glBindVertexArray(Vao);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFbo);
    UsedProgram = 0;
    Shadow.Valid = false;
    StatesDirty = true;
}

void CGLDevice::SetGammaRamp(const GfxGammaRamp& ramp) {
    Gamma = ramp;
    if (!MakeCurrent()) return;
    uint16_t texels[256 * 4];
    for (int i = 0; i < 256; i++) {
        texels[i * 4 + 0] = ramp.Red[i];
        texels[i * 4 + 1] = ramp.Green[i];
        texels[i * 4 + 2] = ramp.Blue[i];
        texels[i * 4 + 3] = 65535;
    }
    glActiveTexture(GL_TEXTURE17);
    glBindTexture(GL_TEXTURE_2D, RampTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_SHORT, texels);
    glActiveTexture(GL_TEXTURE0);
}

bool CGLDevice::ReadFrontBuffer(int x, int y, int w, int h, uint8_t* out) {
    if (!out || w <= 0 || h <= 0 || x < 0 || y < 0 || !MakeCurrent()) return false;
    if (uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FrontFbo);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return glGetError() == GL_NO_ERROR;
}
