// The run of a database load: the threads and the fields each fills, the
// read once more by one thread where the shares disagree, and the header
// records.  Records are addressed by number; every position is record number
// times record length in 64 bits, and a position before the start of a file
// fails its stream, one past the end fails the next read.
#include "import/loader.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/parts.h"
#include "common/split_sizes.h"
#include "common/thread_budget.h"

namespace {

// Header names are compared as zero-terminated text within their field,
// the length byte included, so what follows a zero byte does not count.
bool same_header_name(const tpasstr& a, const tpasstr& b) { return std::strncmp(a.data(), b.data(), a.size()) == 0; }

// The union of three sets, built in ascending order.
telset union_of(const telset& a, const telset& b, const telset& c) {
  std::vector<tid> ab, abc;
  ab.reserve(a.size() + b.size());
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(ab));
  abc.reserve(ab.size() + c.size());
  std::set_union(ab.begin(), ab.end(), c.begin(), c.end(), std::back_inserter(abc));
  return telset(abc.begin(), abc.end());
}

// The result and the counts of one share of a load.
struct tpart {
  terr e = ERR_OK;
  int nprv = 0, nbrn = 0;
  std::string place;  // where a format error was found
  bool same_end(const tpart& o) const { return e == o.e && nprv == o.nprv && nbrn == o.nbrn; }
};

}  // namespace

void tdb_loader::clear_loaded() {
  for (telset* s : {&u.E, &u.INP, &u.OUTP, &u.CI, &u.PI, &u.PO, &u.R, &u.P, &u.INV}) s->clear();
  aux.clear();
  for (tgnames* m : {&u.ELN, &u.ELT, &u.GN}) m->clear();
  u.C.clear();
  u.M.clear();
  u.WIDTH.clear();
  IPSI.clear();
  u.PSI.clear();
  u.V.clear();
}

terr tdb_loader::run(const std::string& fprvname, const std::string& fbrnname, const std::string& fspjname,
                     const std::string& fspiname, int& nprv, int& nbrn) {
  clear_loaded();
  nprv = 0;
  nbrn = 0;
  names_[0] = fprvname;
  names_[1] = fbrnname;
  names_[2] = fspjname;
  names_[3] = fspiname;

  trecfile fprv, fbrn, fspj, fspi;
  if (!fprv.open(fprvname) || !fbrn.open(fbrnname) || !fspj.open(fspjname) || !fspi.open(fspiname)) {
    return ERR_OPEN;
  }
  lists_in_aux.assign(static_cast<std::size_t>(fspj.size() / tspoj::kSize), false);
  aux.reset(static_cast<std::size_t>(fbrn.size() / tbrana::kSize) * 4 + 1024);

  const std::string had_name = u.name, had_fid = fid, had_fdate = fdate;
  std::vector<tpart> parts;
  std::size_t checked = 0;  // the part that checks every record (the only one on one thread)
  const unsigned n = load_threads(fbrn.size() / tbrana::kSize);
  if (n >= 5) {
    // Elements, names and ports are filled at once; the connections are
    // read ahead meanwhile, and C, V and the checks made from them.
    constexpr unsigned kFirst[] = {kFillElements, kFillNames, kFillPorts};
    parts.resize(6);
    checked = 5;
    run_parts(4, [&](unsigned i) {
      if (i < 3) {
        parts[i].e = load_part(fprv, fbrn, fspj, fspi, kFirst[i], parts[i].nprv, parts[i].nbrn, parts[i].place);
        return;
      }
      const tgate_lists lists(fprv, fbrn, fspj, fspi, std::min(n - 3, kMostAheadThreads));
      run_parts(3, [&](unsigned j) {
        tpart& part = parts[3 + j];
        if (j == 2) {
          tgate_lists::tcursor ahead(lists);
          part.e = load_part(fprv, fbrn, fspj, fspi, kChecks, part.nprv, part.nbrn, part.place,
                             lists.complete() ? &ahead : nullptr);
        } else if (!lists.complete()) {
          part.e = load_part(fprv, fbrn, fspj, fspi, j == 0 ? kFillWires : kFillNets, part.nprv, part.nbrn, part.place);
        } else {
          if (j == 0) {
            fill_wires(lists);
          } else {
            fill_nets(lists);
          }
          part.nprv = lists.records();
          part.nbrn = lists.gates();
        }
      });
    });
  } else {
    // The fields each thread fills; the calling thread takes the first share.
    const std::vector<unsigned> shares = fill_shares(n);
    parts.resize(shares.size());
    run_parts(static_cast<unsigned>(shares.size()), [&](unsigned i) {
      parts[i].e = load_part(fprv, fbrn, fspj, fspi, shares[i], parts[i].nprv, parts[i].nbrn, parts[i].place);
    });
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (shares[i] & kChecks) checked = i;
    }
  }
  if (std::any_of(parts.begin(), parts.end(), [&](const tpart& part) { return !part.same_end(parts[checked]); })) {
    // A part read past a failure it did not check for: the database is
    // read again by one thread, from the state before.
    u.name = had_name;
    fid = had_fid;
    fdate = had_fdate;
    clear_loaded();
    lists_in_aux.assign(lists_in_aux.size(), false);
    aux.reset(static_cast<std::size_t>(fbrn.size() / tbrana::kSize) * 4 + 1024);
    parts[checked] = {};
    parts[checked].e =
        load_part(fprv, fbrn, fspj, fspi, kFillAll, parts[checked].nprv, parts[checked].nbrn, parts[checked].place);
  }
  if (parts[checked].e == ERR_FORMAT) note_format_place(parts[checked].place);
  std::vector<bool>().swap(lists_in_aux);
  nprv = parts[checked].nprv;
  nbrn = parts[checked].nbrn;
  return parts[checked].e;
}

// The threads of a load: as asked, or, for a large database, the thread
// budget.
unsigned tdb_loader::load_threads(std::int64_t gates) const {
  if (threads != 0) return threads;
  return gates >= kImportSharedFrom ? thread_budget() : 1;
}

// The fields each of up to four threads fills, the calling thread's first.
// The shares weigh about the same on the generated million-gate database.
std::vector<unsigned> tdb_loader::fill_shares(unsigned n) {
  switch (std::min(n, 4u)) {
    case 1: return {kFillAll};
    case 2: return {kFillElements | kFillNames | kFillPorts, kFillWires | kFillNets | kChecks};
    case 3: return {kFillElements | kFillNames, kFillPorts | kFillWires, kFillNets | kChecks};
    default: return {kFillElements | kFillNames, kFillPorts, kFillWires, kFillNets | kChecks};
  }
}

terr tdb_loader::load_part(const trecfile& prv, const trecfile& brn, const trecfile& spj, const trecfile& spi,
                           unsigned fill, int& nprv, int& nbrn, std::string& place, tgate_lists::tcursor* ahead) {
  assert(ahead == nullptr || !(fill & (kFillWires | kFillNets)));
  trecfile fprv = prv.view(), fbrn = brn.view(), fspj = spj.view(), fspi = spi.view();
  terr e = check_uuaconsist(fprv, fbrn, fspj, fspi, fill);
  if (e == ERR_OK) e = read_circ(fprv, fbrn, fspj, fspi, nprv, nbrn, fill, ahead);
  while (e == ERR_OK && fprv.good()) e = read_element(fprv, fbrn, fspj, fspi, nprv, nbrn, fill, ahead);
  if (e == ERR_OK && (fill & kFillPorts)) u.P = union_of(u.INP, u.OUTP, u.CI);
  if (e == ERR_FORMAT) place = failed_record({&fprv, &fbrn, &fspj, &fspi}, nprv);
  return e;
}

std::string tdb_loader::failed_record(const trecfile* const (&files)[4], int nprv) const {
  static constexpr std::int64_t kSizes[] = {tprvek::kSize, tbrana::kSize, tspoj::kSize, kSpiSize};
  for (std::size_t i = 0; i < 4; ++i) {
    const trecfile& f = *files[i];
    if (f.good()) continue;
    const std::int64_t at = f.failed_at();
    const std::int64_t records = f.size() / kSizes[i];
    std::string text = names_[i];
    if (at < 0) {
      text += ": a record before the start of the file";
    } else if (at >= f.size()) {
      text += ", record " + std::to_string(at / kSizes[i]) + ": past the end of the file (" + std::to_string(records) +
              (records == 1 ? " record)" : " records)");
    } else {
      text += ", record " + std::to_string(at / kSizes[i]) + ": cut short, the file ends inside it";
    }
    // The element record that led there (0: the header, which every file has).
    if (i != 0 && nprv > 0) text += ", reached from " + names_[0] + ", record " + std::to_string(nprv);
    return text;
  }
  return {};
}

terr tdb_loader::check_uuaconsist(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, unsigned fill) {
  tprvek hprv;
  tbrana hbrn;
  tspoj hspj;
  tspi hspi = 0;
  read_prvek(fprv, hprv);
  read_brana(fbrn, hbrn);
  read_spoj(fspj, hspj);
  read_spi(fspi, hspi);
  if (!fprv.good() || !fbrn.good() || !fspj.good() || !fspi.good()) return ERR_FORMAT;
  if (hprv.cislo != hbrn.cislo || hprv.cislo != hspj.cislo || hprv.cislo != hspi) return ERR_INCONSISTENT;
  if (!same_header_name(hprv.jmeno, hbrn.jmeno) || !same_header_name(hprv.jmeno, hspj.jmeno)) {
    return ERR_INCONSISTENT;
  }
  if (fill & kFillElements) {
    char id[16];
    std::snprintf(id, sizeof id, "%d", static_cast<int>(hspi));
    fid = id;
    fdate = passtr2stl(hprv.jmeno);
  }
  return ERR_OK;
}
