// Cells that do not fit the cell library are found before a database is
// written that the loader would refuse.
#include "frontend/cell_check.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/ruua.h"

namespace {

// A flip-flop with the connections given (D, CLK and one output port).
std::string netlist(const std::string& output) {
  return R"({"modules":{"m":{"ports":{"c":{"direction":"input","bits":[2]},"d":{"direction":"input","bits":[3]},)"
         R"("q":{"direction":"output","bits":[4]}},"cells":{"r":{"type":"$dff",)"
         R"("parameters":{"CLK_POLARITY":"1","WIDTH":"1"},)"
         R"("port_directions":{"CLK":"input","D":"input",")" +
         output +
         R"(":"output"},)"
         R"("connections":{"CLK":[2],"D":[3],")" +
         output + R"(":[4]}}}}}})";
}

TEST(CellCheck, ATransferToAPortTheCellLacksIsFound) {
  truua library;
  int records = 0;
  ASSERT_EQ(library.parsevhc(UFM_SOURCE_DIR "/cells/yosys.vhc", records), ERR_OK);
  struct tcase {
    std::string output, misfit;
  } cases[] = {
      {"Q", ""},
      {"Q2", "cell r of type $dff has no output Q for the transfer D -> Q of the cell library"},
  };
  for (const tcase& c : cases) {
    tnetlist nl;
    std::string why;
    ASSERT_EQ(netlist_from_json(netlist(c.output), "", nl, why), ERR_OK) << why;
    EXPECT_EQ(misfit_cell(nl, library.vhc), c.misfit) << c.output;
  }
  // A type the library does not describe always fits.
  tnetlist nl;
  std::string why;
  ASSERT_EQ(netlist_from_json(netlist("Q2"), "", nl, why), ERR_OK);
  EXPECT_EQ(misfit_cell(nl, tvhc{}), "");
}

}  // namespace
