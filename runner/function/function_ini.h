// The ini_* built-ins: one INI file open at a time (a CIniFile parsed into memory), read and
// changed through the built-ins, and written into the save area when it is closed, replaced
// by the next open, or flushed, if anything changed.
#pragma once

class CIniFile;

// Registers the eleven ini_* built-ins in their table order (ini_open_from_string, ini_open,
// ini_close, ini_read_string, ini_read_real, ini_write_string, ini_write_real, ini_key_exists,
// ini_section_exists, ini_key_delete, ini_section_delete); part of the file group.
void IniFunctions_Register();
// The open INI file, or null.
CIniFile* IniFunctions_OpenFile();
// Closes the open file (written first when changed and named), as at shutdown.
void IniFunctions_Close();
