/*
 * Validates an icon image before any SDL call, then wraps the caller's pixels in a temporary
 * surface and passes that to the window. Failures go through Refuse, which stores the message and
 * gives the false result in one return. The pixels remain the caller's and need to live only as
 * long as the call.
 */
#include "host/window_icon.h"

#include <SDL.h>

#include "host/window.h"

static bool Refuse(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
}

bool HostIcon_Check(const HostIconImage& image, std::string* error) {
    // Tested first, because the byte count below is worked out from these sides.
    if (image.width < 1 || image.height < 1 || image.width > kHostIconMaxSide ||
        image.height > kHostIconMaxSide) {
        return Refuse(error, "icon size " + std::to_string(image.width) + " x " +
                                 std::to_string(image.height) + " is outside 1 to " +
                                 std::to_string(kHostIconMaxSide) + " pixels a side");
    }
    // Both sides are at most 256, so the product cannot overflow.
    const size_t wanted = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    if (image.pixels == nullptr) return Refuse(error, "icon has no pixels");
    // The count must match exactly: 32 x 32 needs 4096 bytes, and a longer buffer is refused as
    // well as a shorter one.
    if (image.byteCount != wanted) {
        return Refuse(error, "icon of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                 " needs " + std::to_string(wanted) + " bytes of RGBA pixels, not " +
                                 std::to_string(image.byteCount));
    }
    return true;
}

bool HostWindow_SetIcon(const HostIconImage& image, std::string* error) {
    if (!HostIcon_Check(image, error)) return false;
    SDL_Window* window = SDL_GetWindowFromID(HostWindow_Id());
    // Without a window the id is 0, which SDL gives to no window, so the lookup returns null.
    if (window == nullptr) return Refuse(error, "there is no window to take the icon");
    // SDL only reads the pixels (the surface does not own them) and copies them for the
    // window manager before SDL_SetWindowIcon returns.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels), image.width, image.height, 32,
                                           image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return Refuse(error, SDL_GetError());
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
    return true;
}
