/*
 * Turns a model into its text. print_uua walks the fields in file order and lets tvalue_printer
 * pick the print method by each field's C++ type; these methods append to a tsink, whose buffer
 * goes through write_out to a string, a stream or a file, compressed or not. Write errors are not
 * returned along the way: the sink remembers that one happened, and WriteFormalUUA asks for it
 * after finish().
 */
#include "model/writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "common/errors.h"
#include "common/safe_output.h"
#include "model/fields.h"
#include "model/long_list.h"
#include "model/uua.h"

// The largest value, 65535, has five digits, so the text in bytes 0 to 4 never reaches the count
// in byte 7.
tsink::tsmall_numbers tsink::make_small_numbers() {
  tsmall_numbers t{};
  for (std::uint32_t v = 0; v < kSmallNumbers; ++v) {
    char digits[8] = {};
    int n = 0;
    // Digits come out lowest first: 120 gives "021", which the next loop reverses. The n == 0 test
    // makes 0 yield one digit.
    for (std::uint32_t r = v; n == 0 || r > 0; r /= 10) digits[n++] = static_cast<char>('0' + r % 10);
    for (int i = 0; i < n; ++i) t[v][static_cast<std::size_t>(i)] = digits[n - 1 - i];
    t[v][7] = static_cast<char>(n);
  }
  return t;
}

void tsink::write_out(const char* p, std::size_t n) {
  // After a failure later bytes are dropped, so printing can run on to its end without checks.
  if (n == 0 || failed_) return;
  if (str_) {
    str_->append(p, n);
    return;
  }
  if (os_) {
    os_->write(p, static_cast<std::streamsize>(n));
    failed_ = !*os_;
    return;
  }
  if (!(zst_ ? zst_->write(p, n) : file_->write(p, n))) failed_ = true;
}

std::string tufm_writer::format_str(std::string_view str) {
  std::string r;
  r.reserve(str.size() + 2);
  r.push_back('"');
  for (char c : str) {
    if (c == '"') r.push_back('"');
    r.push_back(c);
  }
  r.push_back('"');
  return r;
}

void tufm_writer::print_str(std::string_view str) {
  f.put('"');
  // Each round writes up to and including a quote, then a second one: a"b becomes "a""b".
  for (std::size_t q; (q = str.find('"')) != std::string_view::npos;) {
    f.put(str.substr(0, q + 1));
    f.put('"');
    str.remove_prefix(q + 1);
  }
  f.put(str);
  f.put('"');
}

// The set {3, 7} gives "3,7,." and an empty one just ".".
void tufm_writer::print_elset(const telset& elset) {
  for (tid a : elset) num_sep(a, ',');
  f.put('.');
}

void tufm_writer::print_gnames(const tgnames& gnames) {
  for (const auto& [k, s] : gnames) {
    f.num(k);
    f.put('-');
    print_str(s);
    f.put(';');
  }
  f.put('.');
}

void tufm_writer::print_idsetmap(const tidsetmap& idsetmap) {
  for (const auto& [k, set] : idsetmap) {
    f.num(k);
    f.put('-');
    print_elset(set);
    f.put(';');
  }
  f.put('.');
}

void tufm_writer::print_pairset(const tpairset& pairset) {
  for (const tpair& p : pairset) {
    // Two ids of at most 11 characters and two separators take at most 24 bytes, so one
    // reservation covers the pair.
    char* q = f.reserve(32);
    q = tsink::num(q, p.f);
    *q++ = ',';
    q = tsink::num(q, p.s);
    *q++ = ';';
    f.commit(q);
  }
  f.put('.');
}

void tufm_writer::print_pairstrmap(const tpairstrmap& pm) {
  for (const auto& [p, s] : pm) {
    pair(p);
    f.put('-');
    print_str(s);
    f.put(';');
  }
  f.put('.');
}

void tufm_writer::print_ro(const tro& ro) {
  print_long_list(f, ro, [](tufm_writer& w, const auto& v) {
    w.print_ro_entry(v.first, v.second.data(), v.second.data() + v.second.size());
  });
  f.put('.');
}

void tufm_writer::print_delta(const tdelta& delta) {
  print_long_list(f, delta, [](tufm_writer& w, const auto& v) { w.print_delta_entry(v.first, v.second); });
  f.put('.');
}

void tufm_writer::print_mi(const tmi& mi) {
  for (const auto& [p, miel] : mi) {
    pair(p);
    f.put('-');
    // A transfer 1,2 with the single condition (3, x) reads 1,2-3="x",.; and one without
    // conditions 1,2-.;
    for (const tidstrpair& c : miel) {
      f.num(c.f);
      f.put('=');
      print_str(c.s);
      f.put(',');
    }
    f.put(".;");
  }
  f.put('.');
}

void tufm_writer::print_width(const tidintmap& width) {
  for (const auto& [k, w] : width) {
    num_sep(k, '-');
    num_sep(w, ';');
  }
  f.put('.');
}

namespace {

// The writer of each field's type; RO from `ro` when that is given.
struct tvalue_printer {
  tufm_writer& w;
  tro_source* ro;
  void operator()(const std::string& v) const { w.print_str(v); }
  void operator()(const telset& v) const { w.print_elset(v); }
  void operator()(const tgnames& v) const { w.print_gnames(v); }
  void operator()(const tidintmap& v) const { w.print_width(v); }
  void operator()(const tidsetmap& v) const { w.print_idsetmap(v); }
  void operator()(const tmi& v) const { w.print_mi(v); }
  void operator()(const tpairset& v) const { w.print_pairset(v); }
  void operator()(const tpairstrmap& v) const { w.print_pairstrmap(v); }
  void operator()(const tro& v) const {
    if (ro == nullptr) {
      w.print_ro(v);
    } else {
      ro->print_ro(w);
      w.sink().put('.');
    }
  }
  void operator()(const tdelta& v) const { w.print_delta(v); }
};

}  // namespace

void tufm_writer::print_uua(const tuua& u, tro_source* ro) {
  f.put("# Ostrand's RTL formal model description file\n# Version 1.0\n\n");
  for_each_field([&](const auto& field) {
    f.put('$');
    f.put(field.key);
    f.put(": ");
    tvalue_printer{*this, ro}(field.of(u));
    f.put("\n\n");
  });
}

void tuua::print_uua(std::ostream& f) const {
  tsink sink(f);
  tufm_writer(sink).print_uua(*this);
}

// A failed write leaves an old file as it was (see tsafe_output).
terr tuua::WriteFormalUUA(const std::string& fname, tro_source* ro) const {
  tsafe_output out;
  if (!out.open(fname)) return ERR_CREATE;
  // Declared outside the block because the sink must be gone before `out`, whose descriptor it
  // writes to, is closed.
  bool failed;
  {
    tsink sink(out.fd(), zst_name(fname));
    tufm_writer(sink).print_uua(*this, ro);
    // The destructor would finish too, but its errors would come too late for failed() below.
    sink.finish();
    failed = sink.failed();
  }
  if (failed || !out.close()) {
    note_system_error(last_system_error(), fname);  // the reason noted by the write, with the file's name
    return ERR_WRITE;                               // the new file goes with `out`
  }
  // Reached only once every byte is written and the file closed; a failure here counts as one to
  // create the file.
  return out.commit() ? ERR_OK : ERR_CREATE;
}
