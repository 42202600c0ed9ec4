// The model's fields, each listed once: its section key and its member, in
// the order in which a model file holds them.  The reader, the writer and the
// tests go through this list; a field added to tuua and not here, or listed
// twice, stops the build.
//
//   for_each_field(f)         f(field) for each field in file order
//   visit_field(k, f, u...)   f(member of u...) for the field at position k
//   field_position(key)       the position of a key, or -1
//
// A field `fd` gives its key as fd.key and its member of a model as fd.of(u).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "model/uua.h"

// One field: the section key, the member as a template argument (so that the
// calls through it are as direct as naming the member).
template <auto Member>
struct tfield;

template <class T, T tuua::*Member>
struct tfield<Member> {
  std::string_view key;

  // The field of `u` (a tuua, const or not, or a class derived from it).
  template <class U>
  static constexpr auto& of(U& u) {
    return u.*Member;
  }
};

// Every key but NAME is the member's own name.  An entry of a braced list:
// it cannot be put in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define UFM_FIELD(member) \
  tfield<&tuua::member> { #member }
// NOLINTEND(bugprone-macro-parentheses)
inline constexpr std::tuple kFields{
    tfield<&tuua::name>{"NAME"},
    UFM_FIELD(E),
    UFM_FIELD(R),
    UFM_FIELD(INV),
    UFM_FIELD(ELN),
    UFM_FIELD(ELT),
    UFM_FIELD(PI),
    UFM_FIELD(PO),
    UFM_FIELD(INP),
    UFM_FIELD(OUTP),
    UFM_FIELD(GN),
    UFM_FIELD(WIDTH),
    UFM_FIELD(PSI),
    UFM_FIELD(CI),
    UFM_FIELD(P),
    UFM_FIELD(V),
    UFM_FIELD(MI),
    UFM_FIELD(C),
    UFM_FIELD(M),
    UFM_FIELD(I),
    UFM_FIELD(II),
    UFM_FIELD(EG),
    UFM_FIELD(PG),
    UFM_FIELD(CG),
    UFM_FIELD(RO),
    UFM_FIELD(DELTA),
    UFM_FIELD(TDR),
    UFM_FIELD(TRV),
    UFM_FIELD(TIR),
    UFM_FIELD(TOR),
    UFM_FIELD(SCAN),
};
#undef UFM_FIELD

inline constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(kFields)>;

// The keys by position.
inline constexpr std::array<std::string_view, kFieldCount> kFieldKeys =
    std::apply([](const auto&... fd) { return std::array<std::string_view, kFieldCount>{fd.key...}; }, kFields);

constexpr int field_position(std::string_view key) {
  for (std::size_t k = 0; k < kFieldCount; ++k) {
    if (kFieldKeys[k] == key) return static_cast<int>(k);
  }
  return -1;
}

template <class F>
constexpr void for_each_field(F&& f) {
  std::apply([&](const auto&... fd) { (f(fd), ...); }, kFields);
}

namespace ufm_fields_detail {

template <std::size_t I, class F, class... U>
bool call(F& f, U&... u) {
  return f(std::get<I>(kFields).of(u)...);
}

template <std::size_t... I, class F, class... U>
bool visit(int k, std::index_sequence<I...>, F& f, U&... u) {
  bool r = false;
  (void)((k == static_cast<int>(I) && (r = call<I>(f, u...), true)) || ...);
  return r;
}

}  // namespace ufm_fields_detail

// Calls f with the members at position k of every model given and returns
// what it returns; false for no position.  Each position is a direct call of
// f on its members.
template <class F, class... U>
bool visit_field(int k, F&& f, U&... u) {
  return ufm_fields_detail::visit(k, std::make_index_sequence<kFieldCount>{}, f, u...);
}

namespace ufm_fields_detail {

// Converts to anything: counts the members of an aggregate by how many of
// these it can be initialized from.
struct tany {
  template <class T>
  operator T() const;
};

template <class T, class... A>
constexpr std::size_t member_count() {
  if constexpr (requires { T{A{}..., tany{}}; })
    return member_count<T, A..., tany>();
  else
    return sizeof...(A);
}

// Whether no member is listed twice (the field types differ by member).
template <class T, class... F>
constexpr int occurrences() {
  return (int{std::is_same_v<T, F>} + ...);
}
template <class... F>
constexpr bool distinct(const std::tuple<F...>&) {
  return ((occurrences<F, F...>() == 1) && ...);
}

}  // namespace ufm_fields_detail

static_assert(kFieldCount == 31, "a model file has 31 sections");
static_assert(ufm_fields_detail::member_count<tuua>() == kFieldCount, "every member of tuua is a field of the file");
static_assert(ufm_fields_detail::distinct(kFields), "no member is listed twice");
static_assert(field_position("NAME") == 0 && field_position("SCAN") == 30 && field_position("name") == -1);
