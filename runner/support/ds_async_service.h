// Hands the map table to the asynchronous events (networking/async_event.h), which build
// their result maps through it and destroy each map after its event has run.
#pragma once

// Installs the map table as the asynchronous events' map service (once at start-up).
void DsMap_InstallAsyncService();
