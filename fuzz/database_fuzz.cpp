// The import of a circuit database on any input: one input holds the four
// record files, the element descriptions and the exception list, in this
// order, separated by kPartSeparator (see pack_db.cpp).  The import by one
// thread and by five (each filling some of the fields) must agree; what
// imports is analysed to the end, and the model written must load back.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "commands/pipeline.h"
#include "fuzz_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = split_parts(data, size, 6);
  fuzz_file("db.prv", parts[0]);
  fuzz_file("db.brn", parts[1]);
  fuzz_file("db.spj", parts[2]);
  fuzz_file("db.spi", parts[3]);
  fuzz_file("db.vhc", parts[4]);
  fuzz_file("db.exc", parts[5]);

  {
    truua one, five;
    int prv1 = 0, brn1 = 0, prv5 = 0, brn5 = 0, fels = 0;
    const std::string p = fuzz_dir() + "/db";
    for (truua* u : {&one, &five}) {
      u->parsevhc(p + ".vhc", fels);
      u->parseexc(p + ".exc");
    }
    one.threads = 1;
    five.threads = 5;
    const terr e1 = one.LoadUUA(p + ".prv", p + ".brn", p + ".spj", p + ".spi", prv1, brn1);
    const terr e5 = five.LoadUUA(p + ".prv", p + ".brn", p + ".spj", p + ".spi", prv5, brn5);
    const bool same = e1 == e5 && prv1 == prv5 && brn1 == brn5 && one.name == five.name && one.fid == five.fid &&
                      one.fdate == five.fdate && one.E == five.E && one.R == five.R && one.INV == five.INV &&
                      one.PI == five.PI && one.PO == five.PO && one.INP == five.INP && one.OUTP == five.OUTP &&
                      one.CI == five.CI && one.P == five.P && one.ELN == five.ELN && one.ELT == five.ELT &&
                      one.GN == five.GN && one.WIDTH == five.WIDTH && one.IPSI == five.IPSI && one.PSI == five.PSI &&
                      one.V == five.V && one.C == five.C && one.M == five.M;
    fuzz_expect(same, "the import by five threads differs from the import by one");
  }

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
