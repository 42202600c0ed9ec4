// The path search stops with a clear error, not by running out of memory,
// when its result would not fit in the memory limit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "analysis/paths.h"
#include "analysis/port_graph.h"
#include "analysis/source_search.h"
#include "common/memory_limit.h"
#include "paths_circuits.h"

namespace {

// Sets the limit for one test, and back to automatic afterwards.
struct tlimit_scope {
  explicit tlimit_scope(std::uint64_t bytes) { set_memory_limit(bytes); }
  ~tlimit_scope() { set_memory_limit(0); }
};

truua unit_with_many_paths() {
  paths_testing::tshape sh;
  sh.elements = 300;
  paths_testing::tcircuits gen(7u);
  return gen.random(sh);
}

std::string limit_error(truua& u, unsigned threads) {
  std::ostringstream progress;
  tpenalty penalty;
  try {
    find_paths(u, progress, penalty, threads);
  } catch (const tlimit_error& e) {
    return e.what();
  }
  return "";
}

TEST(PathsLimit, DistancesThatCannotFitStopBeforeTheSearch) {
  truua u = unit_with_many_paths();
  tlimit_scope limit(resident_bytes() + 1024);
  std::string what = limit_error(u, 1);
  EXPECT_NE(what.find("port pairs"), std::string::npos) << what;
  EXPECT_NE(what.find("for their distances alone"), std::string::npos) << what;
  EXPECT_TRUE(u.RO.empty());
}

TEST(PathsLimit, PathsThatOutgrowTheLimitStopTheSearch) {
  truua u = unit_with_many_paths();
  std::ostringstream progress;
  tpenalty penalty;
  find_paths(u, progress, penalty, 1);
  const std::uint64_t n = static_cast<std::uint64_t>(u.P.size() + u.PI.size() + u.PO.size());
  const std::uint64_t path_bytes = u.RO.size() * tsource_search::kPathBytes;
  ASSERT_GT(path_bytes, std::uint64_t{512} << 10) << "the unit needs more paths for this test";
  const std::size_t all_paths = u.RO.size();

  for (unsigned threads : {1u, 2u}) {
    truua v = unit_with_many_paths();
    // Room for the distances and half the paths.
    tlimit_scope limit(resident_bytes() + n * n * 16 + n * 4 * threads + path_bytes / 2);
    std::string what = limit_error(v, threads);
    EXPECT_NE(what.find(" paths, about "), std::string::npos) << what;
    EXPECT_LT(v.RO.size(), all_paths);
  }
  // Without a limit of its own the same unit fits.
  truua w = unit_with_many_paths();
  EXPECT_EQ(limit_error(w, 2), "");
  EXPECT_EQ(w.RO.size(), all_paths);
}

// The search of one source stops at the path that makes its paths, as
// searched and spelled out, pass its budget: not one path earlier.
TEST(PathsLimit, SourceSearchStopsAtThePathThatPassesItsBudget) {
  truua u = unit_with_many_paths();
  const tport_graph g(u);
  tsource_search search(g);
  const tsource_search::tdropped one = [](std::int32_t, std::size_t) { return 1; };
  int checked = 0;
  for (std::int32_t s = 0; s < g.size(); ++s) {
    search.run(s, one);
    const tsource_row row = search.materialise();
    const std::uint64_t paths = row.nodes.size() - 2;
    if (paths < 2) continue;
    const std::uint64_t bytes = paths * (tsource_search::kNodeBytes + tsource_search::kPathBytes);
    EXPECT_NO_THROW(search.run(s, one, bytes)) << "source " << s;
    try {
      search.run(s, one, bytes - 1);
      ADD_FAILURE() << "source " << s << " did not stop";
    } catch (const tsource_overflow& o) {
      EXPECT_EQ(o.paths, paths) << "source " << s;
      EXPECT_EQ(o.bytes, bytes) << "source " << s;
    }
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

}  // namespace
