/*
 * Keeps one scratch folder per process, writes inputs into it as files and cuts one input into
 * several. The first call that needs the folder creates it and registers its removal at normal
 * exit. A failed check aborts, which skips that removal and leaves the files behind.
 */
#include "fuzz_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace {

void remove_dir() {
  std::error_code ec;
  fs::remove_all(fuzz_dir(), ec);
}

std::string make_dir() {
  std::string base = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && *t) base = t;
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) base = "/dev/shm";
  std::string templ = base + "/ufm-fuzz-XXXXXX";
  if (!mkdtemp(templ.data())) {
    std::cerr << "fuzz: cannot make a scratch folder under " << base << "\n";
    std::abort();
  }
  return templ;
}

}  // namespace

const std::string& fuzz_dir() {
  static const std::string dir = make_dir();
  // Registered after dir is built, so at exit the handler runs before the string is destroyed and
  // can still read it.
  static const bool registered = (std::atexit(remove_dir), true);
  (void)registered;
  return dir;
}

std::string fuzz_file(const std::string& name, std::string_view data) {
  std::string path = fuzz_dir() + "/" + name;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the check below.
  f.close();
  fuzz_expect(static_cast<bool>(f), "cannot write the scratch file " + path);
  return path;
}

std::vector<std::string_view> split_parts(const std::uint8_t* data, std::size_t size, std::size_t parts) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  while (out.size() + 1 < parts) {
    std::size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    out.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  out.push_back(rest);
  // With parts = 6 and one separator, two pieces were found and four empty views are added.
  out.resize(parts);
  return out;
}

void fuzz_expect(bool ok, const std::string& what) {
  if (ok) return;
  std::cerr << "fuzz check failed: " << what << "\n";
  std::abort();
}
