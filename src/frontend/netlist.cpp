#include "frontend/netlist.h"

#include <nlohmann/json.hpp>

#include "frontend/const_ports.h"
#include "frontend/joins.h"
#include "frontend/json_reader.h"
#include "frontend/netlist_error.h"
#include "frontend/netlist_names.h"
#include "frontend/numbering.h"
#include "frontend/short_names.h"
#include "frontend/signal_names.h"

terr finish_netlist(tnetlist& nl, std::string& why) {
  why.clear();
  try {
    drop_constant_inputs(nl);
    keep_full_names(nl);
    const std::vector<std::string> wanted = signal_names(nl);
    fit_names(nl, wanted);
    insert_joins(nl);
    fit_names(nl, {});  // the joins, named after the ports they drive
    fit_widths(nl);
    number_gates(nl);
    connect(nl);
  } catch (const tbad_netlist& e) {
    why = e.what();
    nl = tnetlist{};
    return ERR_FORMAT;
  }
  return ERR_OK;
}

void complete_netlist(tnetlist& nl) {
  keep_full_names(nl);
  fit_names(nl, {});
  fit_widths(nl);
  number_gates(nl);
  connect(nl);
}

terr netlist_from_json(const std::string& text, const std::string& top, tnetlist& nl, std::string& why) {
  why.clear();
  try {
    read_yosys_json(text, top, nl);
  } catch (const nlohmann::json::exception& e) {
    why = std::string("not a Yosys JSON netlist: ") + e.what();
  } catch (const tbad_netlist& e) {
    why = e.what();
  }
  if (why.empty()) return finish_netlist(nl, why);
  nl = tnetlist{};
  return ERR_FORMAT;
}
