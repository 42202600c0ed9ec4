#include "common/number_text.h"

std::string grouped(std::uintmax_t n) {
  const std::string digits = std::to_string(n);
  std::string r;
  r.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) r += ',';
    r += digits[i];
  }
  return r;
}
