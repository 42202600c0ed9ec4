// Comparison of two analysis models after the same steps, naming the first
// field that differs.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "analysis/ruua.h"
#include "model/fields.h"

namespace unitfx {

// Compares a model with the wanted one and reports a mismatch as a test failure message. The
// analysis sets and maps come first, in a fixed order, and the first that differs ends the
// comparison with both contents printed. Only when they agree are MI, the model's own fields and
// the lookup tables compared, by name alone.
inline std::string listing(const telset& s) {
  std::ostringstream out;
  out << "{";
  for (tid x : s) out << " " << x;
  out << " }";
  return out.str();
}

inline std::string listing(const tidsetmap& m) {
  std::ostringstream out;
  for (const auto& [k, s] : m) out << k << ":" << listing(s) << " ";
  return out.str();
}

inline testing::AssertionResult same_analysis(const truua& got, const truua& want) {
  auto differs = [](const char* name, const auto& a, const auto& b) {
    return testing::AssertionFailure() << name << " differs:\n  got  " << listing(a) << "\n  want " << listing(b);
  };
// A macro because it needs the field both as a member and as text, and has to return from the
// enclosing function.
#define UNITFX_SAME(field) \
  if (!(got.field == want.field)) return differs(#field, got.field, want.field)
  UNITFX_SAME(TDR);
  UNITFX_SAME(TRV);
  UNITFX_SAME(TIR);
  UNITFX_SAME(TOR);
  UNITFX_SAME(SCAN);
  UNITFX_SAME(ATDR);
  UNITFX_SAME(ATRV);
  UNITFX_SAME(ATIR);
  UNITFX_SAME(ATOR);
  UNITFX_SAME(CTR);
  UNITFX_SAME(NCTR);
  UNITFX_SAME(OBS);
  UNITFX_SAME(NOBS);
  UNITFX_SAME(CTDR);
  UNITFX_SAME(OTRV);
#undef UNITFX_SAME
  if (!(got.MI == want.MI)) return testing::AssertionFailure() << "MI differs";
  std::string others;  // the model's fields that differ
  // Unlike the checks above, this gathers the keys of all differing fields before failing.
  for_each_field([&](const auto& field) {
    if (!(field.of(got) == field.of(want))) others += " " + std::string(field.key);
  });
  if (!others.empty()) return testing::AssertionFailure() << "model fields differ:" << others;
  if (got.IPSI != want.IPSI || got.vhc != want.vhc) return testing::AssertionFailure() << "IPSI or vhc differs";
  return testing::AssertionSuccess();
}

}  // namespace unitfx
