// The flip-flop and latch cells of Yosys and the type names they get.
#pragma once

#include <functional>
#include <string>

// The type name of a cell: its Yosys type, and for flip-flops and latches a
// suffix "_" with one letter per polarity parameter (p for 1, n for 0) when
// any of them is 0, e.g. "$dff_n" or "$adffe_pnp".  The parameters are named
// by `param(name)`, which returns 1, 0, or -1 when the cell has none.
std::string cell_type_name(const std::string& type, const std::function<int(const std::string&)>& param);

// Whether `type` (a Yosys type, without suffix) is a flip-flop or latch.
bool is_register_cell(const std::string& type);
