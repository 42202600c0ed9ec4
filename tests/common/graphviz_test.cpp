// Graphviz's dot on a picture's source: the SVG, or why there is none, and
// no temporary file left behind either way.
#include "common/graphviz.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/env_var.h"
#include "common/scratch.h"
#include "common/spawn.h"

using namespace ufm_test;
namespace fs = std::filesystem;

namespace {

// Expected only when dot itself cannot be started; a dot that runs and rejects its input gives its
// exit status instead.
const char* const kInstall = "; pictures are drawn by Graphviz: install it with `apt-get install graphviz`";

// Looks dot up on the current PATH, so call it before a test changes that variable. The reason in
// `why` is dropped, since callers need only yes or no.
bool have_dot() {
  std::string why;
  return run_program({"dot", "-V"}, why, "/dev/null");
}

TEST(Graphviz, RendersTheWholeSvgDocument) {
  if (!have_dot()) GTEST_SKIP() << "Graphviz is not installed";
  const fs::path dir = scratch_folder("graphviz-ok");
  // Temporary files go to a folder that nothing else uses, so finding it empty at the end shows
  // that the call removed its own.
  tenv_var tmpdir("TMPDIR", dir.string());
  const tgraphviz_svg r = graphviz_svg("digraph { alpha -> beta }");
  ASSERT_TRUE(r.ok()) << r.why;
  // rfind with position 0 matches only at the very start, so nothing may come before the XML
  // declaration.
  EXPECT_EQ(r.svg.rfind("<?xml", 0), 0u) << r.svg;
  EXPECT_NE(r.svg.find("<svg"), std::string::npos);
  EXPECT_NE(r.svg.find(">beta</text>"), std::string::npos) << r.svg;
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(Graphviz, FailuresSayWhy) {
  const fs::path dir = scratch_folder("graphviz-fail");
  struct tcase {
    const char* what;
    const char* var;
    std::string value;
    const char* source;
    std::string why;  // the start of the reason
    bool no_temp_file;
  };
  const tcase cases[] = {
      {"no dot", "PATH", "/nonexistent", "digraph { a }",
       std::string("cannot run dot: No such file or directory") + kInstall, false},
      {"bad source", "TMPDIR", dir.string(), "digraph {", "dot failed (exit status 1)", false},
      {"no temporary file", "TMPDIR", "/proc", "digraph { a }", "cannot create a temporary file for Graphviz", true},
  };
  for (const tcase& c : cases) {
    // Only this case needs a working dot: the others fail because PATH holds no dot or because the
    // temporary file cannot be made.
    if (std::string(c.what) == "bad source" && !have_dot()) continue;
    // The order matters: a case that sets TMPDIR itself must override this value. Destruction runs
    // in reverse, so `var` puts back the scratch folder first and `tmpdir` then the value from
    // before the test.
    tenv_var tmpdir("TMPDIR", dir.string());
    tenv_var var(c.var, c.value);
    const tgraphviz_svg r = graphviz_svg(c.source);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.why.rfind(c.why, 0), 0u) << c.what << ": " << r.why;
    EXPECT_EQ(r.no_temp_file, c.no_temp_file) << c.what;
    EXPECT_EQ(r.svg, "") << c.what;
    EXPECT_TRUE(fs::is_empty(dir)) << c.what;
  }
}

}  // namespace
