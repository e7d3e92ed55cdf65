/*
 * Copies the root window of the X display into an RGBA byte buffer, or reports that it cannot when
 * RUNNER_TEST_X11 is not defined. Each capture opens its own connection and closes it again, so
 * nothing is kept between calls. The size and pixels are written only once the image has been
 * obtained, so a failed call sets just the error text.
 */
#include "x_screen_capture.h"

#ifdef RUNNER_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The 8-bit channel that mask selects from pixel (0 for an empty mask).
uint8_t Channel(unsigned long pixel, unsigned long mask) {
    // With mask 0x00ff00 the shift is 8, so pixel 0x123456 gives 0x34. The zero test comes first
    // because __builtin_ctzl is undefined for 0.
    return mask == 0 ? 0 : static_cast<uint8_t>((pixel & mask) >> __builtin_ctzl(mask));
}

}  // namespace

bool XScreen_Available() {
    return true;
}

bool XScreen_Capture(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height, std::string* error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        *error = "no X display to read (DISPLAY is not set or not reachable)";
        return false;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        XCloseDisplay(display);
        *error = "the X server gave no image of the screen";
        return false;
    }
    *width = attributes.width;
    *height = attributes.height;
    // The loop below writes only three bytes per pixel, so this fill is what makes alpha 255.
    rgba->assign(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4, 255);
    for (int32_t y = 0; y < *height; ++y) {
        for (int32_t x = 0; x < *width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = rgba->data() + (static_cast<size_t>(y) * static_cast<size_t>(*width) + x) * 4;
            out[0] = Channel(pixel, image->red_mask);
            out[1] = Channel(pixel, image->green_mask);
            out[2] = Channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return true;
}

#else

bool XScreen_Available() {
    return false;
}

bool XScreen_Capture(std::vector<uint8_t>*, int32_t*, int32_t*, std::string* error) {
    *error = "built without the X client library";
    return false;
}

#endif
