// The whole loop-breaking run on any model text: load, scans, cutting and
// writing.  When the run succeeds, the model it wrote must load back.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "fuzz_dir.h"
#include "loops/run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = fuzz_file("unit.ufm", std::string_view(reinterpret_cast<const char*>(data), size));
  unsigned seed = 12345;  // the cuts depend on the input only
  std::ostringstream transcript;
  tuua u;
  int rc = kovrin_run(u, path, transcript, [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  });
  if (rc != 0) return 0;
  tuua back;
  std::ostringstream log;
  terr lrc = back.LoadFormalUUA(fuzz_dir() + "/unit_noloop.ufm", log);
  fuzz_expect(lrc == ERR_OK, "the loop-free model does not load back: code " + std::to_string(lrc));
  return 0;
}
