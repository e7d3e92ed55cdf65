/*
 * Obtains an OpenGL 3.3 core context from the first of up to three sources that works: the host's
 * own window, an EGL display with no surface, then a hidden SDL window. Each helper returns null
 * and writes a message when its source fails, which lets the creation function fall through to the
 * next. The result is wrapped in one of two classes that release what they own on destruction, and
 * it has already been made current on the calling thread. Only the host window case reports a size
 * and presents; the headless ones report 0 x 0 and ignore swaps.
 */
#include "host/gpu_gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include "host/display_lost.h"
#include "host/gl_driver_preload.h"
#include "host/window.h"

namespace {

class SdlWindowContext : public GpuGLContext {
public:
    SdlWindowContext(SDL_Window* window, SDL_GLContext context, bool owned)
        : window_(window), context_(context), ownsWindow_(owned) {}
    ~SdlWindowContext() override {
        // The context goes before the window it was created for. A borrowed window is left alone,
        // since the host still uses it.
        SDL_GL_DeleteContext(context_);
        if (ownsWindow_) {
            SDL_DestroyWindow(window_);
            // Balances the SDL_InitSubSystem in HiddenSdlWindow; SDL counts these calls, so other
            // users of video keep it running.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    const char* Kind() const override { return ownsWindow_ ? "SDL offscreen" : "SDL window"; }
    bool HasWindow() const override { return !ownsWindow_; }
    void WindowSize(int* w, int* h) const override {
        if (ownsWindow_) {
            *w = *h = 0;
            return;
        }
        // This is the size in pixels, which can exceed the window's size in screen units on a
        // high-DPI display.
        SDL_GL_GetDrawableSize(window_, w, h);
    }
    void Swap(int interval) override {
        if (ownsWindow_) return;
        // The interval is passed to SDL only when it changes. Values above 1 are clamped, so 2
        // syncs to every refresh just as 1 does.
        if (interval != lastInterval_) {
            SDL_GL_SetSwapInterval(interval > 0 ? 1 : 0);
            lastInterval_ = interval;
        }
        SDL_GL_SwapWindow(window_);
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
    // Also marks the context as headless: an owned window is the hidden one, so it has no size to
    // report and is never swapped.
    bool ownsWindow_;
    // Starts at -1 so that a first Swap with 0 or 1 counts as a change and sets the interval.
    int lastInterval_ = -1;
};

class EglSurfacelessContext : public GpuGLContext {
public:
    EglSurfacelessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~EglSurfacelessContext() override {
        // EGL puts off destroying a context while it is current, so it is released first.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        // The display stays initialised: EGL displays live for the process, and a terminate
        // unloads the driver while its allocations are still in use.
    }
    const char* Kind() const override { return "EGL surfaceless"; }
    bool HasWindow() const override { return false; }
    void WindowSize(int* w, int* h) const override { *w = *h = 0; }
    void Swap(int) override {}

private:
    EGLDisplay display_;
    EGLContext context_;
};

void SetCoreAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

// Takes over the window only when owned is true, and then destroys it if no context can be made.
std::unique_ptr<GpuGLContext> FromWindow(SDL_Window* window, bool owned, std::string* error) {
    SetCoreAttributes();
    SDL_GLContext context = nullptr;
    {
        const HostDisplayCrashGuard guard;
        context = SDL_GL_CreateContext(window);
    }
    if (context == nullptr) {
        *error = SDL_GetError();
        if (owned) SDL_DestroyWindow(window);
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, context);
    return std::make_unique<SdlWindowContext>(window, context, owned);
}

// Needs neither a window nor a display server.
std::unique_ptr<GpuGLContext> Surfaceless(std::string* error) {
    auto getDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getDisplay == nullptr) {
        *error = "EGL has no platform displays";
        return nullptr;
    }
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) == EGL_FALSE) {
        *error = "EGL surfaceless display unavailable";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = EGL_NO_CONTEXT;
    // EGL's default API is OpenGL ES, so desktop GL has to be bound before the context is created.
    if (eglBindAPI(EGL_OPENGL_API) == EGL_TRUE) {
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    }
    if (context == EGL_NO_CONTEXT ||
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_FALSE) {
        *error = "EGL surfaceless context refused";
        // A context can be created and still fail to become current; no wrapper owns it yet, so it
        // is destroyed here.
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<EglSurfacelessContext>(display, context);
}

std::unique_ptr<GpuGLContext> HiddenSdlWindow(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when it creates an OpenGL window, so they must be set before it.
    SetCoreAttributes();
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return FromWindow(window, true, error);
}

}  // namespace

std::unique_ptr<GpuGLContext> GpuGLContext_Create(bool useWindow, std::string* error) {
    // The driver's libraries are all loaded once the helper has ended; it is not left running.
    HostGL_FinishDriverPreload();
    std::string ignored;
    // The helpers write through this pointer without checking it, so it must never be null.
    std::string* why = error != nullptr ? error : &ignored;
    auto* window = static_cast<SDL_Window*>(HostWindow_NativeHandle());
    if (useWindow && window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) {
        if (auto context = FromWindow(window, false, why)) return context;
    }
    // Each failure overwrites the previous message. When everything fails the caller sees the
    // hidden window's error, and text may remain after a later success, so test the returned
    // pointer and not the string.
    if (auto context = Surfaceless(why)) return context;
    return HiddenSdlWindow(why);
}
