// Counts as people read them: digits grouped by thousands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// `n` with a comma between each group of three digits: 7, 999, 1,000,
// 13,915, 18,446,744,073,709,551,615.
std::string grouped(std::uintmax_t n);

// `text` with every whole number of digits grouped as above ("7 of 1118"
// becomes "7 of 1,118"); digits next to a point or a comma (decimals, numbers
// grouped already) or within a word (names such as "Rx1234") stay as they are.
std::string grouped_numbers(std::string_view text);
