// The console skin the console tests load: every key, "default-dark", anchored top-left, of
// the size given in pixels.
#pragma once

#include <string>

namespace ezconsole_test {

inline std::string Skin(int width, int height) {
    return R"({"name": "default-dark", "width": )" + std::to_string(width) + R"(, "height": )" +
           std::to_string(height) + R"(, "anchor": 0,
  "bg_color": "#101010", "bg_alpha": 0.8, "text_font": "fnt_ezconsole", "text_font_xoff": 0,
  "text_font_yoff": 0, "text_alpha": 1, "text_color_common": "#FFFFFF", "text_color_error": "#FF0000",
  "text_color_warning": "#FFFF00", "text_color_info": "#00FFFF", "text_blink_rate": 1,
  "text_blink_char": "_", "text_start_char": "> ", "bar_height": 28, "bar_color": "#202020",
  "bar_color_highlight": "#404040", "bar_xpad": 10, "bar_ypad": 8, "nav_scroll_speed": 1,
  "blur_flag": false, "blur_amount": 0, "screenfill_flag": false, "screenfill_color": "#000000",
  "screenfill_alpha": 0, "suggestions_flag": true, "typeahead_flag": true, "typeahead_max_elements": 5})";
}

}  // namespace ezconsole_test
