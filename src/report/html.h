// Text from a model made safe for an HTML page.
#pragma once

#include <string>
#include <string_view>

// `text` with &, <, >, " and ' replaced by character references, so that
// no name (element, port, unit) can ever become markup or script, inside
// an element or inside a quoted attribute.
std::string html_escape(std::string_view text);

// `text` escaped as above, with a line-break opportunity (<wbr>) after
// each place where a long name reads well broken: after _ . / $ : and
// after a comma (unless the mark opens the part, as in "$adffe", or stands
// in an index, as in "m[30:1]"), and before a run of digits that follows a
// letter when a part runs long.  Only for text inside an element, never an
// attribute.
std::string html_breakable(std::string_view text);

// `text` escaped, with each pair of backticks turned into <code>: the
// words of the page name commands as `ufm analyse`, the page shows them
// as code without the marks.
std::string html_with_code(std::string_view text);
