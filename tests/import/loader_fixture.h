// Circuit databases for the loader tests: a scratch directory, a small
// circuit that touches every kind of gate and transfer, its element
// descriptions, and byte-level access to the four files for breaking them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/ruua.h"
#include "common/scratch.h"
#include "common/thread_budget.h"
#include "import/dbwriter.h"

[[maybe_unused]] static void PrintTo(const tpair& p, std::ostream* os) { *os << '(' << p.f << ',' << p.s << ')'; }

namespace loader_test {

// A directory of this group of tests, removed at exit.
inline const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = ufm_test::scratch_folder("import");
  return dir;
}

inline std::string scratch(const std::string& name) { return (scratch_dir() / name).string(); }

// Writes `db` as the database scratch/NAME and returns its prefix.
inline std::string write_db(const tcircuitdb& db, const std::string& name) {
  std::string prefix = scratch(name);
  std::string why;
  EXPECT_EQ(WriteCircuitDB(db, prefix, &why), ERR_OK) << why;
  return prefix;
}

// Whether two models hold the same loaded fields.
inline void expect_same_load(const truua& a, const truua& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.fid, b.fid);
  EXPECT_EQ(a.fdate, b.fdate);
  for (auto f :
       {&truua::E, &truua::R, &truua::INV, &truua::PI, &truua::PO, &truua::INP, &truua::OUTP, &truua::CI, &truua::P}) {
    EXPECT_TRUE(a.*f == b.*f);
  }
  for (auto f : {&truua::ELN, &truua::ELT, &truua::GN}) EXPECT_TRUE(a.*f == b.*f);
  EXPECT_TRUE(a.WIDTH == b.WIDTH);
  EXPECT_TRUE(a.IPSI == b.IPSI);
  EXPECT_TRUE(a.PSI == b.PSI);
  EXPECT_TRUE(a.V == b.V);
  EXPECT_TRUE(a.C == b.C);
  EXPECT_TRUE(a.M == b.M);
}

// Loads as `u` is set to (one thread for these small databases), and each
// time also a copy of `u` by two, three, four, five and eleven threads, each
// filling some of the fields (from five on with the connections read ahead
// by two and by eight ranges), and the eleven threads' layout once more
// within a budget of three: every load of the tests, the broken databases'
// included, checks that they give the same model, result, counts and place
// of a format error (left noted, as the first load noted it).
inline terr load(truua& u, const std::string& prefix, int& nprv, int& nbrn) {
  tdbfiles f = dbfile_names(prefix);
  const truua before = u;
  clear_system_error();
  const terr e = u.LoadUUA(f.prv, f.brn, f.spj, f.spi, nprv, nbrn);
  const std::string place = format_place();
  for (auto [threads, budget] : {std::pair{2u, 0u}, {3u, 0u}, {4u, 0u}, {5u, 0u}, {11u, 0u}, {11u, 3u}}) {
    SCOPED_TRACE("loaded by " + std::to_string(threads) + " threads, budget " + std::to_string(budget));
    set_thread_budget(budget);
    truua t = before;
    t.threads = threads;
    int tprv = -1, tbrn = -1;
    clear_system_error();
    EXPECT_EQ(t.LoadUUA(f.prv, f.brn, f.spj, f.spi, tprv, tbrn), e);
    set_thread_budget(0);
    EXPECT_EQ(format_place(), place);
    EXPECT_EQ(tprv, nprv);
    EXPECT_EQ(tbrn, nbrn);
    expect_same_load(u, t);
  }
  note_format_place(place);
  return e;
}

inline terr load(truua& u, const std::string& prefix) {
  int nprv = 0, nbrn = 0;
  return load(u, prefix, nprv, nbrn);
}

// The four files of a database as bytes, in the order prv, brn, spj, spi.
enum tfile { PRV, BRN, SPJ, SPI };
inline constexpr const char* kExt[] = {".prv", ".brn", ".spj", ".spi"};
inline constexpr std::int64_t kRecord[] = {tprvek::kSize, tbrana::kSize, tspoj::kSize, kSpiSize};

struct tdbbytes {
  std::array<std::vector<char>, 4> file;
  std::array<bool, 4> present{true, true, true, true};

  static tdbbytes read(const std::string& prefix) {
    tdbbytes b;
    for (int i = 0; i < 4; ++i) {
      std::ifstream f(prefix + kExt[i], std::ios::binary);
      b.file[i].assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return b;
  }
  void write(const std::string& prefix) const {
    for (int i = 0; i < 4; ++i) {
      std::filesystem::remove(prefix + kExt[i]);
      if (!present[i]) continue;
      std::ofstream f(prefix + kExt[i], std::ios::binary | std::ios::trunc);
      f.write(file[i].data(), static_cast<std::streamsize>(file[i].size()));
    }
  }
  // Field bytes of record `rec` of a file, `off` bytes into the record.
  void set32(tfile f, std::int64_t rec, int off, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
      set8(f, rec, off + i, static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
  }
  void set8(tfile f, std::int64_t rec, int off, std::uint8_t v) {
    file[f].at(static_cast<std::size_t>(rec * kRecord[f] + off)) = static_cast<char>(v);
  }
};

// Field offsets inside the records.
namespace off {
inline constexpr int cislo = 0, jmeno = 4;
inline constexpr int prv_typ = 25, prv_pvst = 52, prv_pvsvy = 53, prv_pvyst = 54, prv_iprv = 55;
inline constexpr int brn_ispoje = 31;
inline constexpr int spj_podkud = 25, spj_podkam = 26, spj_pkam = 27, spj_iprv = 28;
}  // namespace off

// The sample circuit "cnt", database 17 of "2024-05-01":
//
//   unit gates: in 1 CLK, 2 EN; inout 3 BUS; out 4 OUT
//   1 reg DFF  in 10 D, 11 CLK   out 12 Q        (register; CLK is an exception)
//   2 mux MUX  in 20 A, 21 B, 22 S   out 23 Y
//   3 inv NOT  in 30 A            out 31 Y       (inverter)
//   4 io  PAD  in 41 A  inout 40 IO  out 42 Y    (no description)
//   5 tr  TRI  in 50 EN  inout 51 X  out 52 Y    (X ends one transfer and starts another)
//
//   nets: CLK-reg.CLK; EN-mux.S; reg.Q-mux.A-inv.A-OUT; inv.Y-mux.B;
//         mux.Y-reg.D; BUS-io.IO; io.Y-io.A; tr.Y-tr.EN; tr.X on no net.
//
// Gate records in file order: 1 2 3 4 | 10 11 12 | 20 21 22 23 | 30 31 |
// 41 40 42 | 50 51 52 (records 1 to 19); element records 2 to 6 hold the
// elements 1 to 5; connection records 1 to 8 the nets in the order above, 9
// the net of gate 51 alone.
inline tcircuitdb sample_db() {
  tcircuitdb db;
  db.id = 17;
  db.date = "2024-05-01";
  db.name = "cnt";
  db.gates = {{{1, "CLK", 1}, {2, "EN", 1}}, {{3, "BUS", 4}}, {{4, "OUT", 4}}};
  db.elements = {
      {1, "reg", "DFF", {{{10, "D", 4}, {11, "CLK", 1}}, {}, {{12, "Q", 4}}}},
      {2, "mux", "MUX", {{{20, "A", 4}, {21, "B", 4}, {22, "S", 1}}, {}, {{23, "Y", 4}}}},
      {3, "inv", "NOT", {{{30, "A", 4}}, {}, {{31, "Y", 4}}}},
      {4, "io", "PAD", {{{41, "A", 2}}, {{40, "IO", 4}}, {{42, "Y", 2}}}},
      {5, "tr", "TRI", {{{50, "EN", 1}}, {{51, "X", 8}}, {{52, "Y", 1}}}},
  };
  db.nets = {{1, 11}, {2, 22}, {12, 20, 30, 4}, {31, 21}, {23, 10}, {3, 40}, {42, 41}, {52, 50}};
  return db;
}

// Descriptions of the sample's types (PAD has none) and its exception list.
inline void describe_sample(truua& u) {
  u.vhc.clear();
  u.vhc["DFF"] = tels{true, false, {{"D", "Q", {{"CLK", "==^"}}}}};
  u.vhc["MUX"] = tels{false, false, {{"A", "Y", {{"S", "0"}}}, {"B", "Y", {{"S", "1"}}}}};
  u.vhc["NOT"] = tels{false, true, {{"A", "Y", {{"A", "1"}}}}};
  // From Y, an output, no transfer is looked for.
  u.vhc["TRI"] = tels{false, false, {{"EN", "X", {{"EN", "1"}}}, {"X", "Y", {{"EN", "0"}}}, {"Y", "X", {{"EN", "0"}}}}};
  u.exc = {"CLK"};
}

template <class S>
bool is_subset(const S& a, const S& b) {
  for (const auto& x : a) {
    if (!b.contains(x)) return false;
  }
  return true;
}

template <class Map>
bool is_submap(const Map& a, const Map& b) {
  for (const auto& [k, v] : a) {
    auto it = b.find(k);
    if (it == b.end() || !(it->second == v)) return false;
  }
  return true;
}

}  // namespace loader_test
