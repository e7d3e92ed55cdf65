// The time-source built-ins: creation, destruction, state changes, reconfiguration and
// queries of the time-source trees, call_later/call_cancel, and the two tempo conversions.
// Misuse by id prints a fixed "Error: ..." line on the output console and changes nothing;
// wrong argument counts and bad configuration values raise script errors.
#pragma once

// Registers the 21 time built-ins in their fixed order (the "Time.." group).
void TimeSource_Register();
