// The shared ITC'99 designs and their Yosys netlists, for the tests that
// check an answer against the netlist itself.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace ufm_test {

inline bool yosys_available() {
  static const bool found = std::system("yosys -V >/dev/null 2>&1") == 0;
  return found;
}

// The shared designs: ../shared beside the source tree, or $UFM_SHARED.
inline std::filesystem::path shared_dir() {
  std::filesystem::path beside = std::filesystem::path(UFM_SOURCE_DIR) / ".." / "shared";
  if (std::filesystem::exists(beside)) return beside;
  const char* env = std::getenv("UFM_SHARED");
  return env ? std::filesystem::path(env) : beside;
}

// Runs Yosys on `design` with the import's script, writing `json`, and reads
// the netlist; false when Yosys fails (`run` is its command line).
inline bool yosys_netlist(const std::filesystem::path& design, const std::string& json, nlohmann::json& netlist,
                          std::string& run) {
  run = "yosys -q -f \"verilog -sv\" -p \"hierarchy -auto-top; proc; opt; memory; opt; flatten; opt_clean\" -o '" +
        json + "' '" + design.string() + "'";
  if (std::system(run.c_str()) != 0) return false;
  std::ifstream in(json);
  std::stringstream text;
  text << in.rdbuf();
  netlist = nlohmann::json::parse(text.str());
  return true;
}

// The module that Yosys marks as the top, or nullptr.
inline const nlohmann::json* top_module(const nlohmann::json& netlist) {
  const nlohmann::json* top = nullptr;
  for (const auto& [name, module] : netlist.at("modules").items()) {
    if (module.contains("attributes") && module["attributes"].contains("top")) top = &module;
  }
  return top;
}

}  // namespace ufm_test
