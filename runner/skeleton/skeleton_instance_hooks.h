// Installs the skeleton bounds and exact collision tests into the instance collision code.
#pragma once

void Skeleton_InstallCollisionHooks();
