// The import of a circuit database on any input: one input holds the four
// record files, the element descriptions and the exception list, in this
// order, separated by kPartSeparator (see pack_db.cpp).  What imports is
// analysed to the end, and the model written must load back.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "analysis/pipeline.h"
#include "fuzz_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = split_parts(data, size, 6);
  fuzz_file("db.prv", parts[0]);
  fuzz_file("db.brn", parts[1]);
  fuzz_file("db.spj", parts[2]);
  fuzz_file("db.spi", parts[3]);
  fuzz_file("db.vhc", parts[4]);
  fuzz_file("db.exc", parts[5]);

  tanalyse_options opt;
  opt.prefix = fuzz_dir() + "/db";
  opt.output = fuzz_dir() + "/db.ufm";
  std::ostringstream out, err;
  truua u;
  terr rc = run_analyse(u, opt, out, err);
  if (rc != ERR_OK) return 0;

  tuua back;
  rc = back.LoadFormalUUA(opt.output, out);
  fuzz_expect(rc == ERR_OK, "the analysed model does not load back: code " + std::to_string(rc) + "\n" + err.str());
  return 0;
}
