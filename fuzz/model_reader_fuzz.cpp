// The model reader on any input, read whole and in small pieces (the same
// result either way).  A model that loads is also checked, counted and
// drawn, and must come back unchanged through the writer.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "analysis/check_report.h"
#include "common/tuning.h"
#include "fuzz_dir.h"
#include "model/picture.h"
#include "model/uua.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = fuzz_file("in.ufm", std::string_view(reinterpret_cast<const char*>(data), size));
  std::ostringstream log;
  tuua u;
  terr loaded = u.LoadFormalUUA(path, log);

  // Read in small pieces, every piece boundary falls somewhere else: the
  // result must not change.
  ttuning small;
  small.scan_chunk = 1 + (size > 0 ? data[0] % 61 : 0);
  std::ostringstream log2;
  tuua pieces;
  terr loaded2 = [&] {
    const ttuning_scope scope(small);
    return pieces.LoadFormalUUA(path, log2);
  }();
  fuzz_expect(loaded2 == loaded,
              "read in pieces: code " + std::to_string(loaded2) + " instead of " + std::to_string(loaded));
  fuzz_expect(log2.str() == log.str(), "read in pieces: other section keys");
  fuzz_expect(pieces == u, "read in pieces: another model");
  if (loaded != ERR_OK) return 0;

  std::ostringstream sink;
  print_check_report(u, check_model(u), sink);
  print_stats(u, sink);
  write_dot(u, sink, 8);
  write_dot(u, sink);

  std::ostringstream text;
  u.print_uua(text);
  std::string again = fuzz_file("again.ufm", text.str());
  tuua back;
  terr rc = back.LoadFormalUUA(again, log);
  fuzz_expect(rc == ERR_OK, "a written model does not load back: code " + std::to_string(rc));
  fuzz_expect(back == u, "a written model loads back changed");
  return 0;
}
