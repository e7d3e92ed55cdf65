#include "room/room_state.h"

CRoom* g_CurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;
int32_t RoomChangeCode = -1;
std::vector<CInstance*> g_PersistentInstances;
std::vector<std::unique_ptr<std::string>> g_PersistentLayerNames;
int32_t g_PersistentCount = 0;
GuiDisplaySettings g_GuiDisplay;
