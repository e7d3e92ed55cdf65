// The start-up splash's picture: "splash.png" beside the game, decoded once into a texture
// and drawn over the part of the display its shape fits (the fitting and the frame count
// are the window code's).
//
// Main thread only.
#pragma once

// Gives the splash its picture loader and drawer (start-up, once the graphics exist).
void Splash_InstallImage();
