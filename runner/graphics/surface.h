// Surfaces: off-screen render targets that scripts create, draw into, draw with, read back
// and save. The table holds one CSurface per id; a surface's pixels live in a run-time
// render-target texture of the texture table (its format is that texture's format). The
// application surface is an ordinary surface whose id and size the draw pass keeps here.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct CSurface {
    int32_t id = -1;
    int32_t texture = -1;  // texture id; -1 while being made again
    int32_t width = 0;
    int32_t height = 0;
};

// The application surface id before one exists.
constexpr int32_t SURFACE_NONE = static_cast<int32_t>(0xFEEEDEADu);

// Surface formats.
constexpr int32_t SURFACE_RGBA8UNORM = 6;
constexpr int32_t SURFACE_R16FLOAT = 9;
constexpr int32_t SURFACE_R32FLOAT = 10;
constexpr int32_t SURFACE_RGBA4UNORM = 11;
constexpr int32_t SURFACE_R8UNORM = 12;
constexpr int32_t SURFACE_RG8UNORM = 13;
constexpr int32_t SURFACE_RGBA16FLOAT = 14;
constexpr int32_t SURFACE_RGBA32FLOAT = 15;

// A new surface (id < 0: the next free id at or above the allocation counter) or a new
// texture for the record of id (resizing). -1 when id has no record or the texture cannot
// be made (a new record is then dropped again).
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format);
// Frees the surface (popping the stack first when it is a current target); the
// application surface only with force.
void GR_Surface_Free(int32_t id, bool force);
// Makes the surface's texture again at the new size in rgba8unorm, keeping its id; false
// (with its runtime error) for a surface on the stack, false for an unknown id.
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
// Releases every surface (shutdown, device reset); the application surface id becomes
// SURFACE_NONE. The id counter keeps counting.
void GR_Surface_FreeAll();
// Takes the surface off the current targets (one reset when it is one) and frees its
// texture; the record stays. Null for an unknown id.
CSurface* GR_Surface_ReleaseTexture(int32_t id);

bool GR_Surface_Exists(int32_t id);
CSurface* GR_Surface_Get(int32_t id);
// The application surface's size variables for its id, the record's size otherwise, -1
// when unknown.
int32_t GR_Surface_Get_Width(int32_t id);
int32_t GR_Surface_Get_Height(int32_t id);
int32_t GR_Surface_Get_Texture(int32_t id);
// The format of the surface's texture, 0 when unknown.
int32_t GR_Surface_Get_Format(int32_t id);
// "surface_rgba8unorm" ... or "surface_unknown".
const char* GR_Surface_Format_Name(int32_t format);
// True for 6 and 9 to 15.
bool GR_Surface_IsValidFormat(int32_t format);
// Surfaces in the table.
int32_t GR_Surface_Count();
// The ids of the surfaces in the table, ascending.
std::vector<int32_t> GR_Surface_Ids();

// Surface depth buffers (on at start): read when a surface's texture is made.
void GR_Surface_SetDepthDisabled(bool disabled);
bool GR_Surface_GetDepthDisabled();

// The application surface's id and size variables (shared with the draw pass).
int32_t AppSurface_GetId();
void AppSurface_SetId(int32_t id);
void AppSurface_SetSize(int32_t width, int32_t height);
// The recorded size (-1 x -1 before any).
void AppSurface_GetRecordedSize(int32_t* width, int32_t* height);
// A size surface_resize asked for; the draw pass applies it at its next start.
void AppSurface_RequestResize(int32_t width, int32_t height);
// The pending size, taken (false when none is pending).
bool AppSurface_TakePendingResize(int32_t* width, int32_t* height);

// Every surface, the stack and the variables back to a fresh start (shutdown, tests).
void GR_Surface_Reset();
