// Pointing a camera at a room rectangle when drawing is redirected (surfaces, effects,
// the draw pass), with a cache of the sixteen two-dimensional camera set-ups used last, so
// re-entering a recent view area copies a camera instead of rebuilding its matrices.
// The camera then becomes the device's view: its view matrix, its projection turned for
// the device, and the view rectangle drawing culls against.
//
// Main thread only.
#pragma once

#include <cstdint>

class CCamera;

constexpr int32_t kCameraCacheEntries = 16;

// Gives the camera the view area (x, y, w, h, angle in degrees) and begins it; nothing for
// a null camera.
void Camera_SetViewArea(float x, float y, float w, float h, float angle, CCamera* camera);
// Camera_SetViewArea on the camera manager's default camera, which becomes the current
// camera; the camera, or null when there is none.
CCamera* Camera_SetDefaultViewArea(float x, float y, float w, float h, float angle);
// Begins the camera and hands its matrices and view rectangle to the device.
void Camera_BeginOnDevice(CCamera* camera);

// The cache entry holding that view area, or -1 (tests and the debug overlay).
int32_t CameraCache_Find(float x, float y, float w, float h, float angle);
// Camera set-ups built since the last clear (cache misses).
int32_t CameraCache_Builds();
// Every entry free again.
void CameraCache_Clear();
