// The display's dots per inch, for measuring distances on the screen in inches.
#pragma once

// The primary display's horizontal and vertical dots per inch; false (outputs untouched)
// when the video system is not running or the display does not say.
bool HostDisplay_Dpi(float* dpiX, float* dpiY);
