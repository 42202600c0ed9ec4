/*
 * The separator starts empty, so a comma precedes every port but the first.
 */
#include "loops/port_list.h"

void print_ports(std::ostream& out, const tsequence& seq) {
  const char* sep = "";
  for (tid p : seq) {
    out << sep << p;
    sep = ",";
  }
}
