// The exception list parser on any input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/ruua.h"
#include "fuzz_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = fuzz_file("in.exc", std::string_view(reinterpret_cast<const char*>(data), size));
  truua u;
  terr rc = u.parseexc(path);
  // Any bytes may arrive here, so a refusal with ERR_FORMAT is as good as success; another code
  // means the parser failed some other way.
  fuzz_expect(rc == ERR_OK || rc == ERR_FORMAT, "unexpected code " + std::to_string(rc));
  return 0;
}
