#include "names/source_names.h"

std::string source_place(const tsource_entry& e) {
  if (e.file.empty()) return "";
  return e.line > 0 ? e.file + ":" + std::to_string(e.line) : e.file;
}

namespace {

std::string model_name(const tgnames& names, tid id, const char* what) {
  const auto it = names.find(id);
  if (it != names.end() && !it->second.empty()) return it->second;
  return std::string(what) + " " + std::to_string(id);
}

}  // namespace

std::string element_label(const tuua& u, const tsource_names& names, tid element) {
  const tsource_entry* e = names.element(element);
  if (e == nullptr || e->name.empty()) return model_name(u.ELN, element, "element");
  std::string place = source_place(*e);
  return place.empty() ? e->name : e->name + " at " + place;
}

std::string port_label(const tuua& u, const tsource_names& names, tid port) {
  if (const tsource_entry* e = names.port(port)) {
    if (!e->signal.empty()) return e->signal;
    if (!e->name.empty()) return e->name;
  }
  return model_name(u.GN, port, "port");
}
