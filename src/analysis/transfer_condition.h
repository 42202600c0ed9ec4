// Conditions of an element's transfers, looked up by port identifiers in the
// element descriptions: the answer of check_Mcond on the public fields, so
// that indexes built outside the class can classify transfers too.
#pragma once

#include <string>

#include "analysis/ruua.h"

// The clock-edge condition texts: a transfer that has one of them is
// triggered by an edge of its control port.
inline constexpr const char* EDGE_RISING = "==^";
inline constexpr const char* EDGE_FALLING = "==v";

// Whether the description of the element owning `first` and `second` has a
// transfer from the name of `first` to the name of `second` with a condition
// text equal to `cond`.  Where the element has no type or its type no
// description (a model read from a file, an element type the descriptions
// lack), whether MI holds a condition text equal to `cond` for the pair
// (first, second).  False when an owner (or, for a description, a name) is
// missing, or when the two ports belong to different elements.  O(log of the model's maps + the
// transfers of the type).
bool transfer_has_condition(const truua& u, tid first, tid second, const std::string& cond);

// Whether the transfer from `first` to `second` has an edge condition.
bool is_edge_transfer(const truua& u, tid first, tid second);

// The port of element `el` named `name`: the lowest port listed in
// u.PSI[el] whose name in u.GN is exactly `name`; -1 when the element has no
// port list or no port of that name.  O(ports of el x log |GN|).
tid element_port_named(const tuua& u, tid el, const std::string& name);
