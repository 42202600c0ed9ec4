// The names file: what it keeps, the labels made from it, and the errors of
// malformed files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frontend/frontend_fixture.h"
#include "names/source_names.h"

namespace {

using frontend_test::scratch;

// Checks the names file from writing and reading through to the labels shown to a user. The tests
// work on files in the scratch directory; write_text puts raw text there, in binary mode so that
// carriage returns and newlines arrive unchanged, and the temporary stream is closed before the
// path is returned. Reading has three results, ok, absent and bad, and a bad file must leave a
// reason and an empty table. The label tests need no file and fill the tables directly.
std::string write_text(const std::string& name, const std::string& text) {
  std::string path = scratch(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(SourceNames, EveryCharacterSurvivesTheFile) {
  tsource_names names;
  // Holds the characters that could clash with the format: the tab between fields, the backslash
  // of escapes and both line-end characters. Control bytes and a two-byte UTF-8 letter follow.
  std::string odd = "a\tb\\c\nd\re";
  odd += '\x01';
  odd += '\x7f';
  odd += "\xc3\xa9 x";
  names.set_element(7, {"$add$./picorv32.v:1240$679", "picorv32.v", 1240, ""});
  names.set_element(3, {odd, "dir less.v", 0, odd});
  names.set_port(21, {"B", "counter.v", 3, "state[2]"});
  // The largest id that is accepted, one below the 2147483648 refused in the malformed cases, here
  // with every field empty.
  names.set_port(2147483647, {"", "", 0, ""});
  const std::string path = scratch("round.names");
  std::string why;
  ASSERT_TRUE(write_source_names(names, path, why)) << why;

  tsource_names back;
  ASSERT_EQ(read_source_names(path, back, why), tnames_read::ok) << why;
  EXPECT_EQ(back.elements(), 2u);
  EXPECT_EQ(back.ports(), 2u);
  ASSERT_NE(back.element(3), nullptr);
  EXPECT_EQ(back.element(3)->name, odd);
  EXPECT_EQ(back.element(3)->signal, odd);
  EXPECT_EQ(back.element(3)->file, "dir less.v");
  EXPECT_EQ(back.element(7)->line, 1240);
  EXPECT_EQ(back.port(21)->signal, "state[2]");
  EXPECT_NE(back.port(2147483647), nullptr);

  // One line per entry: no field breaks a line.
  std::ifstream in(path);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) ++lines;
  // The header, two elements and two ports. A newline from the odd name written unescaped would
  // raise the count.
  EXPECT_EQ(lines, 5);
}

TEST(SourceNames, MalformedFilesNameTheirLine) {
  const std::string ok = "ufm-names 1\nE\t1\tcnt\tc.v\t5\tcnt\n";
  struct tcase {
    const char* what;
    std::string text;
    const char* message;  // expected in the reason
  };
  const std::vector<tcase> cases = {
      {"empty file", "", "line 0: the file is empty"},
      {"other header", "ufm-names 2\n", "line 1: expected the header"},
      {"no header", "E\t1\tcnt\tc.v\t5\tcnt\n", "line 1: expected the header"},
      {"too few fields", ok + "E\t2\tx\tc.v\t5\n", "line 3: 5 fields"},
      {"too many fields", ok + "P\t2\tx\tc.v\t5\ts\textra\n", "line 3: 7 fields"},
      {"unknown kind", ok + "X\t2\tx\tc.v\t5\ts\n", "line 3: the kind is \"X\""},
      {"id zero", ok + "E\t0\tx\tc.v\t5\ts\n", "line 3: the id \"0\""},
      {"id too large", ok + "E\t2147483648\tx\tc.v\t5\ts\n", "line 3: the id"},
      {"id not a number", ok + "E\t-3\tx\tc.v\t5\ts\n", "line 3: the id"},
      {"line not a number", ok + "E\t2\tx\tc.v\t5.3\ts\n", "line 3: the line \"5.3\""},
      {"huge line", ok + "E\t2\tx\tc.v\t99999999999999999999\ts\n", "line 3: the line"},
      {"duplicate element", ok + "E\t1\ty\tc.v\t6\ty\n", "line 3: element 1 has an entry already"},
      {"unknown escape", ok + "P\t2\ta\\qb\tc.v\t5\ts\n", "line 3: unknown escape \\q"},
      {"short hex escape", ok + "P\t2\ta\\x4\tc.v\t5\ts\n", "line 3: \\x is not followed"},
      {"trailing backslash", ok + "P\t2\ta\tc.v\t5\ts\\\n", "line 3: a backslash ends the field"},
      {"carriage return", ok + "P\t2\ta\tc.v\t5\ts\r\n", "line 3: a carriage return"},
  };
  for (const tcase& c : cases) {
    const std::string path = write_text("bad.names", c.text);
    tsource_names names;
    // Filled beforehand so that the empty check below proves two things: a failed read drops what
    // the table held, and it also drops element 1, which was read before the bad line.
    names.set_port(99, {});
    std::string why;
    EXPECT_EQ(read_source_names(path, names, why), tnames_read::bad) << c.what;
    EXPECT_NE(why.find(path + ": " + c.message), std::string::npos) << c.what << ": " << why;
    EXPECT_TRUE(names.empty()) << c.what;
  }
}

TEST(SourceNames, AbsentFileIsNoErrorAndADirectoryIs) {
  tsource_names names;
  std::string why;
  EXPECT_EQ(read_source_names(scratch("none.names"), names, why), tnames_read::absent);
  // A path that exists but cannot be read as a file must not pass for a missing one, or the
  // failure would go unnoticed.
  EXPECT_EQ(read_source_names(frontend_test::scratch_dir().string(), names, why), tnames_read::bad);
  EXPECT_NE(why.find("Is a directory"), std::string::npos) << why;

  std::ostringstream err;
  const tsource_names beside = load_names_beside(scratch("nothing.ufm"), err);
  EXPECT_TRUE(beside.empty());
  // Checked before the next load, because both loads write to the same stream.
  EXPECT_EQ(err.str(), "");
  write_text("broken.names", "garbage\n");
  load_names_beside(scratch("broken.ufm"), err);
  EXPECT_NE(err.str().find("broken.names: line 1"), std::string::npos) << err.str();
}

TEST(SourceNames, FileBesideModelOrPrefix) {
  EXPECT_EQ(names_file_for("out/b14.ufm"), "out/b14.names");
  EXPECT_EQ(names_file_for("out/b14"), "out/b14.names");
  // With nothing before the suffix there is no stem to keep, so .names is appended instead of
  // replacing it.
  EXPECT_EQ(names_file_for(".ufm"), ".ufm.names");
}

TEST(SourceNames, LabelsPreferTheDesignAndFallBackToTheModel) {
  tuua u;
  u.ELN[1] = "inc";
  // Element 2 also gets an entry below, so its label shows that the entry wins over the model's
  // name.
  u.ELN[2] = "$add$picorv32.v:12~1";
  u.GN[21] = "B";
  tsource_names names;
  struct tcase {
    tid element;
    tsource_entry entry;
    const char* label;
  };
  const std::vector<tcase> cases = {
      {2, {"$add$./picorv32.v:1240$679", "picorv32.v", 1240, ""}, "$add at picorv32.v:1240"},
      {3, {"$procdff$3594", "counter.v", 7, "state"}, "state at counter.v:7"},
      {4, {"$join$u1.alu.A", "alu.v", 9, ""}, "$join$u1.alu.A at alu.v:9"},
      {5, {"core.u_alu.acc_reg", "alu.v", 0, "acc"}, "core.u_alu.acc_reg at alu.v"},
      {6, {"G17", "", 0, "G17"}, "G17"},
  };
  for (const tcase& c : cases) names.set_element(c.element, c.entry);
  for (const tcase& c : cases) EXPECT_EQ(element_label(u, names, c.element), c.label);
  EXPECT_EQ(element_label(u, names, 1), "inc");
  // Neither the names nor the model know element 9, so only its id is left.
  EXPECT_EQ(element_label(u, names, 9), "element 9");

  EXPECT_EQ(port_label(u, names, 21), "B");
  names.set_port(21, {"B", "counter.v", 3, "state[2]"});
  names.set_port(22, {"Y", "", 0, ""});
  // The signal now replaces the model's B. Unlike an element, a port is labelled without its file
  // and line.
  EXPECT_EQ(port_label(u, names, 21), "state[2]");
  EXPECT_EQ(port_label(u, names, 22), "Y");
  EXPECT_EQ(port_label(u, names, 23), "port 23");
}

}  // namespace
