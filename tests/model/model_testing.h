// Helpers shared by the tests of the model library: scratch files, loading a
// text, a model with every field filled, random models and a readable account
// of how two models differ.  The fields are those of model/fields.h.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "common/scratch.h"
#include "model/fields.h"
#include "model/uua.h"

namespace ufm_test {

inline std::string scratch_path(std::string_view name) { return (tscratch::dir() / name).string(); }

// Writes `content` byte for byte to a scratch file and returns its path.
inline std::string write_file(std::string_view name, std::string_view content) {
  std::string path = scratch_path(name);
  // A new file each time: truncating a written file can make the file system
  // flush it to disk on close, which is slow.
  std::filesystem::remove(path);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  f.close();
  if (!f) ADD_FAILURE() << "cannot write " << path;
  return path;
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct tloaded {
  terr code = -1;
  std::string out;    // what the reader listed
  std::string place;  // where a format error was found, or the sections missing
  tuua model;
};

// Loads a file into `into` (a fresh model unless given).
inline tloaded load_path(const std::string& path, tuua into = {}) {
  tloaded r;
  r.model = std::move(into);
  std::ostringstream out;
  clear_system_error();
  r.code = r.model.LoadFormalUUA(path, out);
  r.out = out.str();
  r.place = format_place();
  return r;
}

inline tloaded load_text(std::string_view text, tuua into = {}) {
  return load_path(write_file("load.ufm", text), std::move(into));
}

inline std::string model_text(const tuua& u) {
  std::ostringstream s;
  u.print_uua(s);
  return s.str();
}

// Every section present with an empty value, except the keys in `omit`.
inline std::string sections_except(std::initializer_list<std::string_view> omit = {}) {
  std::string t;
  for (std::string_view k : kFieldKeys) {
    bool skip = false;
    for (std::string_view o : omit) skip = skip || o == k;
    if (skip) continue;
    t += "$";
    t += k;
    t += k == "NAME" ? ": \"\"\n" : ": .\n";
  }
  return t;
}

// Names the fields in which two models differ, with both texts when short.
inline std::string describe_difference(const tuua& a, const tuua& b) {
  std::string d = "differing fields:";
  for_each_field([&](const auto& field) {
    if (!(field.of(a) == field.of(b))) d += " " + std::string(field.key);
  });
  std::string ta = model_text(a), tb = model_text(b);
  if (ta.size() + tb.size() < 6000) d += "\n--- first:\n" + ta + "\n--- second:\n" + tb;
  return d;
}

// A model in which every field holds something, multimaps with repeated keys.
inline tuua sample_model() {
  tuua u;
  u.name = "unit \"u\"\n#1 $E: ,=-;:.";
  u.E = {1, 2, 3};
  u.INP = {10, 11, 20};
  u.OUTP = {12, 21};
  u.CI = {13};
  u.PI = {100, 101};
  u.PO = {102};
  u.P = {10, 11, 12, 13, 20, 21};
  u.R = {1};
  u.INV = {3};
  u.SCAN = {1};
  u.C = {{100, 10}, {12, 20}, {21, 102}, {21, 21}};
  u.M = {{10, 12}, {11, 12}, {20, 21}};
  u.I = {{10, 12}};
  u.II = {{20, 21}};
  u.RO.insert({{10, 21}, {10, 12, 20, 21}});
  u.RO.insert({{10, 12}, {10, 12}});
  u.RO.insert({{10, 21}, {10, 21}});
  u.MI.insert({{10, 12}, {{13, "==^"}}});
  u.MI.insert({{20, 21}, {}});
  u.MI.insert({{10, 12}, {{11, "==1"}, {13, "\"q\""}}});
  u.DELTA = {{{10, 12}, 1}, {{10, 21}, 2}, {{21, 10}, kNoPath}, {{12, 12}, 0}};
  u.V = {{10, {10, 100}}, {12, {12, 20}}};
  u.TDR = {{10, {1}}, {20, {}}};
  u.TRV = {{12, {1}}};
  u.TIR = {{1, {1}}};
  u.TOR = {{1, {}}};
  u.PSI = {{1, {10, 11, 12, 13}}, {2, {20, 21}}, {3, {}}};
  u.ELN = {{1, "r1"}, {2, "g;2"}, {3, ""}};
  u.ELT = {{1, "dff"}, {2, "and"}, {3, "inv"}};
  u.GN = {{10, "D"}, {11, "E"}, {12, "Q"}, {13, "CLK"}, {100, "in\n"}};
  u.EG = {{7, "eg"}};
  u.PG = {{8, "pg\"\""}};
  u.CG = {{{1, 2}, "cg"}, {{1, 1}, ""}};
  u.WIDTH = {{10, 8}, {12, 2147483647}, {100, 1}};
  return u;
}

// Random models that the text format can hold: identifiers and widths greater
// than 0, distances at least 0, texts of any bytes, the awkward ones often.
class trandom_model {
 public:
  explicit trandom_model(unsigned seed) : rng_(seed) {}

  tuua next() {
    tuua u;
    for_each_field([&](const auto& field) { fill(field.of(u)); });
    return u;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  int count() { return pick(0, 6); }
  // Mostly small identifiers, so that keys repeat; now and then a large one.
  tid id() { return pick(0, 9) == 0 ? pick(1, kNoPath) : pick(1, 12); }
  tpair pair() { return {id(), id()}; }
  std::string text() {
    static constexpr std::string_view kAwkward = "\"\"\"\n\r\t #$,=-;:.\x1a";
    std::string s;
    for (int n = pick(0, 8); n > 0; --n) {
      int kind = pick(0, 3);
      if (kind == 0)
        s += kAwkward[static_cast<std::size_t>(pick(0, kAwkward.size() - 1))];
      else if (kind == 1)
        s += static_cast<char>(pick(0, 255));
      else
        s += static_cast<char>(pick('a', 'z'));
    }
    return s;
  }
  // Some entries of each field's type.
  void fill(std::string& s) { s = text(); }
  void fill(telset& s) {
    for (int n = count(); n > 0; --n) s.insert(id());
  }
  void fill(tpairset& s) {
    for (int n = count(); n > 0; --n) s.insert(pair());
  }
  void fill(tro& ro) {
    for (int n = count(); n > 0; --n) {
      tsequence seq(static_cast<std::size_t>(pick(0, 5)));
      for (tid& x : seq) x = id();
      ro.insert({pair(), std::move(seq)});
    }
  }
  void fill(tmi& mi) {
    for (int n = count(); n > 0; --n) {
      tmiel el;
      for (int k = pick(0, 3); k > 0; --k) el.insert({id(), text()});
      mi.insert({pair(), std::move(el)});
    }
  }
  void fill(tdelta& delta) {
    for (int n = count(); n > 0; --n) {
      int kind = pick(0, 3);
      std::int32_t d = kind == 0 ? 0 : kind == 1 ? kNoPath : pick(0, kind == 2 ? 20 : kNoPath);
      delta.insert({pair(), d});
    }
  }
  void fill(tidsetmap& m) {
    for (int n = count(); n > 0; --n) {
      telset s;
      fill(s);
      m.insert({id(), std::move(s)});
    }
  }
  void fill(tgnames& m) {
    for (int n = count(); n > 0; --n) m.insert({id(), text()});
  }
  void fill(tpairstrmap& m) {
    for (int n = count(); n > 0; --n) m.insert({pair(), text()});
  }
  void fill(tidintmap& width) {
    for (int n = count(); n > 0; --n) width.insert({id(), pick(0, 3) == 0 ? kNoPath : pick(1, 64)});
  }

  std::mt19937 rng_;
};

}  // namespace ufm_test
