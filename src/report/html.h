// Text from a model made safe for an HTML page.
#pragma once

#include <string>
#include <string_view>

// `text` with &, <, >, " and ' replaced by character references, so that
// no name (element, port, unit) can ever become markup or script, inside
// an element or inside a quoted attribute.
std::string html_escape(std::string_view text);
