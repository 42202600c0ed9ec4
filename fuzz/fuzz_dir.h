// What the fuzz targets share: a private scratch folder for the files the
// readers take, the split of one input into several files, and a check that
// aborts with a message (so that the fuzzer records the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The scratch folder of this process, made on first use (under /dev/shm
// when it is there, else TMPDIR or /tmp) and removed at exit.
const std::string& fuzz_dir();

// Writes `data` to the file `name` of the scratch folder; returns its path.
std::string fuzz_file(const std::string& name, std::string_view data);

// The separator of the parts of an input that holds several files.
inline constexpr std::string_view kPartSeparator = "\n#@#@\n";

// Splits an input at each separator into exactly `parts` parts: missing
// parts are empty, and the last part keeps any further separators.
std::vector<std::string_view> split_parts(const std::uint8_t* data, std::size_t size, std::size_t parts);

// Aborts with `what` on standard error unless `ok`.
void fuzz_expect(bool ok, const std::string& what);
