// Counts as people read them: digits grouped by thousands.
#pragma once

#include <cstdint>
#include <string>

// `n` with a comma between each group of three digits: 7, 999, 1,000,
// 13,915, 18,446,744,073,709,551,615.
std::string grouped(std::uintmax_t n);
