#include "model/writer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/uua.h"

void tsink::write_out(const char* p, std::size_t n) {
  if (n == 0 || failed_) return;
  if (os_) {
    os_->write(p, static_cast<std::streamsize>(n));
    failed_ = !*os_;
    return;
  }
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      failed_ = true;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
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
  for (std::size_t q; (q = str.find('"')) != std::string_view::npos;) {
    f.put(str.substr(0, q + 1));
    f.put('"');
    str.remove_prefix(q + 1);
  }
  f.put(str);
  f.put('"');
}

void tufm_writer::print_elset(const telset& elset) {
  for (tid a : elset) num_sep(a, ',');
  f.put('.');
}

void tufm_writer::print_sequence(const tsequence& seq) {
  for (tid a : seq) num_sep(a, ',');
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
  for (const auto& [p, seq] : ro) {
    pair(p);
    f.put('-');
    print_sequence(seq);
    f.put(';');
  }
  f.put('.');
}

void tufm_writer::print_delta(const tdelta& delta) {
  for (const auto& [p, d] : delta) {
    char* q = f.reserve(48);
    q = tsink::num(q, p.f);
    *q++ = ',';
    q = tsink::num(q, p.s);
    *q++ = '-';
    if (d == NOPATH)
      *q++ = 'i';
    else
      q = tsink::num(q, d);
    *q++ = ';';
    f.commit(q);
  }
  f.put('.');
}

void tufm_writer::print_mi(const tmi& mi) {
  for (const auto& [p, miel] : mi) {
    pair(p);
    f.put('-');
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

void tufm_writer::print_uua(const tuua& u) {
  f.put("# Ostrand's RTL formal model description file\n# Version 1.0\n\n$NAME: ");
  print_str(u.name);
  f.put("\n\n");
  auto section = [&](std::string_view key, auto&& print) {
    f.put('$');
    f.put(key);
    f.put(": ");
    print();
    f.put("\n\n");
  };
  section("E", [&] { print_elset(u.E); });
  section("R", [&] { print_elset(u.R); });
  section("INV", [&] { print_elset(u.INV); });
  section("ELN", [&] { print_gnames(u.ELN); });
  section("ELT", [&] { print_gnames(u.ELT); });
  section("PI", [&] { print_elset(u.PI); });
  section("PO", [&] { print_elset(u.PO); });
  section("INP", [&] { print_elset(u.INP); });
  section("OUTP", [&] { print_elset(u.OUTP); });
  section("GN", [&] { print_gnames(u.GN); });
  section("WIDTH", [&] { print_width(u.WIDTH); });
  section("PSI", [&] { print_idsetmap(u.PSI); });
  section("CI", [&] { print_elset(u.CI); });
  section("P", [&] { print_elset(u.P); });
  section("V", [&] { print_idsetmap(u.V); });
  section("MI", [&] { print_mi(u.MI); });
  section("C", [&] { print_pairset(u.C); });
  section("M", [&] { print_pairset(u.M); });
  section("I", [&] { print_pairset(u.I); });
  section("II", [&] { print_pairset(u.II); });
  section("EG", [&] { print_gnames(u.EG); });
  section("PG", [&] { print_gnames(u.PG); });
  section("CG", [&] { print_pairstrmap(u.CG); });
  section("RO", [&] { print_ro(u.RO); });
  section("DELTA", [&] { print_delta(u.DELTA); });
  section("TDR", [&] { print_idsetmap(u.TDR); });
  section("TRV", [&] { print_idsetmap(u.TRV); });
  section("TIR", [&] { print_idsetmap(u.TIR); });
  section("TOR", [&] { print_idsetmap(u.TOR); });
  section("SCAN", [&] { print_elset(u.SCAN); });
}

void tuua::print_uua(std::ostream& f) const {
  tsink sink(f);
  tufm_writer(sink).print_uua(*this);
}

namespace {

// Writes the model to an open file; false when a write or the close failed.
bool write_to(const tuua& u, int fd) {
  bool failed;
  {
    tsink sink(fd);
    tufm_writer(sink).print_uua(u);
    sink.flush();
    failed = sink.failed();
  }
  if (::close(fd) != 0) failed = true;
  return !failed;
}

// A new file beside `fname` (same folder, so that a rename replaces it in
// one step); -1 when none can be made there.
int open_beside(const std::string& fname, std::string& tmp) {
  std::size_t slash = fname.rfind('/');
  std::string dir = slash == std::string::npos ? "" : fname.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? fname : fname.substr(slash + 1);
  tmp = dir + "." + base + ".XXXXXX";
  return ::mkostemp(tmp.data(), O_CLOEXEC);
}

}  // namespace

// A regular file (or a name not yet taken) is replaced only once the whole
// model has been written: the model goes to a new file in the same folder,
// which is renamed over the old one.  A failed write leaves the old file as
// it was.  Anything else (a device such as /dev/null, a pipe, a symbolic
// link, a folder that does not let a new file in) is written in place.
terr tuua::WriteFormalUUA(const std::string& fname) const {
  struct stat st {};
  const bool exists = ::lstat(fname.c_str(), &st) == 0;
  const bool named = !fname.empty() && fname.back() != '/';
  if (named && (!exists || S_ISREG(st.st_mode))) {
    std::string tmp;
    int fd = open_beside(fname, tmp);
    if (fd >= 0) {
      mode_t mode = st.st_mode & 07777;
      if (!exists) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
      }
      (void)::fchmod(fd, mode);  // when it fails, the new file keeps owner-only access
      if (!write_to(*this, fd)) {
        ::unlink(tmp.c_str());
        return ERR_WRITE;
      }
      if (::rename(tmp.c_str(), fname.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return ERR_CREATE;
      }
      return ERR_OK;
    }
  }
  int fd = ::open(fname.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ERR_CREATE;
  return write_to(*this, fd) ? ERR_OK : ERR_WRITE;
}
