// The data-structure built-ins: ds_set_precision, ds_exists and the ds_stack_*, ds_queue_*,
// ds_list_*, ds_map_*, ds_priority_* and ds_grid_* families, registered in their fixed order
// (the order is the table index that compiled code calls). Main thread only.
#pragma once

// Adds the 136 data-structure built-ins to the built-in table (the "DS.." group).
void DataStructures_Register();
