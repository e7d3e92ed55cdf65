// Installs the skeleton bounds and exact collision tests into the instance hooks.
#pragma once

struct InstanceEngineHooks;

void Skeleton_InstallInstanceHooks(InstanceEngineHooks* hooks);
