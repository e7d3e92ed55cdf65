// The virtual-key built-ins, each under two names: virtual_key_add (x, y, width, height,
// key: the new key's handle, the slot + 1, or -1 when all 128 slots are in use),
// virtual_key_delete, virtual_key_show and virtual_key_hide (handle). A handle outside 1..128
// is the runtime error "Illegal virtual key handle".
#pragma once

void VirtualKey_Register();
