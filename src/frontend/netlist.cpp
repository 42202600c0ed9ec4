#include "frontend/netlist.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "frontend/const_ports.h"
#include "frontend/joins.h"
#include "frontend/json_reader.h"
#include "frontend/netlist_error.h"
#include "frontend/netlist_names.h"
#include "frontend/numbering.h"
#include "frontend/port_groups.h"
#include "frontend/short_names.h"
#include "frontend/signal_names.h"

terr finish_netlist(tnetlist& nl, std::string& why) {
  why.clear();
  try {
    group_circuit_ports(nl);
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

namespace {

// "line N: " and the parser's words for a text that is no JSON: the line of
// the byte where the parser stopped (`byte` counts from 1), the words
// without the parser's own prefix and place.
std::string parse_error_text(const std::string& text, std::size_t byte, const std::string& what) {
  const std::size_t upto = std::min(text.size(), byte > 0 ? byte - 1 : 0);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(upto), '\n'));
  std::string words = what;
  if (words.rfind("[json.exception.", 0) == 0) {
    if (std::size_t end = words.find("] "); end != std::string::npos) words = words.substr(end + 2);
  }
  if (std::size_t at = words.find("parse error"); at != std::string::npos) {
    if (std::size_t colon = words.find(": ", at); colon != std::string::npos) words = words.substr(colon + 2);
  }
  return "line " + std::to_string(line) + ": not a Yosys JSON netlist: " + words;
}

// The byte where the parser stops on `text`, 0 when it reads the whole
// text (a second reading, on the way to an error only: a number out of
// range is reported by the parser without its place).
std::size_t parse_stop(const std::string& text) {
  struct tstop : nlohmann::json_sax<nlohmann::json> {
    std::size_t byte = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
      byte = std::max<std::size_t>(position, 1);
      return false;
    }
  } stop;
  nlohmann::json::sax_parse(text, &stop);
  return stop.byte;
}

}  // namespace

terr netlist_from_json(const std::string& text, const std::string& top, tnetlist& nl, std::string& why) {
  why.clear();
  try {
    read_yosys_json(text, top, nl);
  } catch (const nlohmann::json::parse_error& e) {
    why = parse_error_text(text, e.byte, e.what());
  } catch (const nlohmann::json::exception& e) {
    const std::size_t stop = parse_stop(text);
    why = stop != 0 ? parse_error_text(text, stop, e.what()) : std::string("not a Yosys JSON netlist: ") + e.what();
  } catch (const tbad_netlist& e) {
    why = e.what();
  }
  if (why.empty()) return finish_netlist(nl, why);
  nl = tnetlist{};
  return ERR_FORMAT;
}
