// Model construction from a circuit database: the element file's circuit
// record and element records, their gates, and for every gate the gate list
// of its connection.  Records are addressed by number; every position is
// record number times record length in 64 bits, and a position before the
// start of a file fails its stream, one past the end fails the next read.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "import/ruua.h"

#include "common/parts.h"
#include "common/split_sizes.h"

namespace {

// The three gate groups of a record, in the order in which they are stored.
enum class tdir { in, inout, out };

// Whether every stream that a gate loop uses can still be read.
bool all_good(const trecfile& fbrn, const trecfile& fspj, const trecfile& fspi) {
  return fbrn.good() && fspj.good() && fspi.good();
}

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

// The text of a stored text field, in place.
std::string_view name_view(const tpasstr& s) {
  return {s.data() + 1, std::min<std::size_t>(static_cast<unsigned char>(s[0]), 20)};
}

// The end of the first transfer of a description that starts at `ins`.
const std::string* transfer_end(const tvhc::value_type& it_vhc, std::string_view ins) {
  for (const tms& ms : it_vhc.second.msv) {
    if (ms.from == ins) return &ms.to;
  }
  return nullptr;
}

}  // namespace

void truua::clear() {
  tuua::clear();
  for (telset* s : {&ATDR, &ATRV, &ATIR, &ATOR, &CTR, &OBS, &NOBS, &NCTR, &CTDR, &OTRV}) s->clear();
  IPSI.clear();
  SCORE.clear();
  exc.clear();
  vhc.clear();
  fname.clear();
  foname.clear();
}

namespace {

// The result and the counts of one share of a load.
struct tpart {
  terr e = ERR_OK;
  int nprv = 0, nbrn = 0;
  bool same_end(const tpart& o) const { return e == o.e && nprv == o.nprv && nbrn == o.nbrn; }
};

}  // namespace

terr truua::LoadUUAv(const std::string&, int&, int&) { return ERR_OK; }

terr truua::LoadUUA(const std::string& fprvname, const std::string& fbrnname, const std::string& fspjname,
                    const std::string& fspiname, int& nprv, int& nbrn) {
  // The fields a load fills; nothing else is touched.
  auto clear_loaded = [this] {
    for (telset* s : {&E, &INP, &OUTP, &CI, &PI, &PO, &R, &P, &INV}) s->clear();
    aux.clear();
    for (tgnames* m : {&ELN, &ELT, &GN}) m->clear();
    C.clear();
    M.clear();
    WIDTH.clear();
    IPSI.clear();
    PSI.clear();
    V.clear();
  };
  clear_loaded();
  nprv = 0;
  nbrn = 0;

  trecfile fprv, fbrn, fspj, fspi;
  if (!fprv.open(fprvname) || !fbrn.open(fbrnname) || !fspj.open(fspjname) || !fspi.open(fspiname)) {
    return ERR_OPEN;
  }
  lists_in_aux.assign(static_cast<std::size_t>(fspj.size() / tspoj::SIZE), false);
  aux.reset(static_cast<std::size_t>(fbrn.size() / tbrana::SIZE) * 4 + 1024);

  const std::string had_name = name, had_fid = fid, had_fdate = fdate;
  std::vector<tpart> parts;
  std::size_t checked = 0;  // the part that checks every record (the only one on one thread)
  const unsigned n = load_threads(fbrn.size() / tbrana::SIZE);
  if (n >= 5) {
    // Elements, names and ports are filled at once; the connections are
    // read ahead meanwhile, and C, V and the checks made from them.
    constexpr unsigned kFirst[] = {kFillElements, kFillNames, kFillPorts};
    parts.resize(6);
    checked = 5;
    run_parts(4, [&](unsigned i) {
      if (i < 3) {
        parts[i].e = load_part(fprv, fbrn, fspj, fspi, kFirst[i], parts[i].nprv, parts[i].nbrn);
        return;
      }
      const tgate_lists lists(fprv, fbrn, fspj, fspi, std::min(n - 3, kMostAheadThreads));
      run_parts(3, [&](unsigned j) {
        tpart& part = parts[3 + j];
        if (j == 2) {
          tgate_lists::tcursor ahead(lists);
          part.e =
              load_part(fprv, fbrn, fspj, fspi, kChecks, part.nprv, part.nbrn, lists.complete() ? &ahead : nullptr);
        } else if (!lists.complete()) {
          part.e = load_part(fprv, fbrn, fspj, fspi, j == 0 ? kFillWires : kFillNets, part.nprv, part.nbrn);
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
      parts[i].e = load_part(fprv, fbrn, fspj, fspi, shares[i], parts[i].nprv, parts[i].nbrn);
    });
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (shares[i] & kChecks) checked = i;
    }
  }
  if (std::any_of(parts.begin(), parts.end(), [&](const tpart& part) { return !part.same_end(parts[checked]); })) {
    // A part read past a failure it did not check for: the database is
    // read again by one thread, from the state before.
    name = had_name;
    fid = had_fid;
    fdate = had_fdate;
    clear_loaded();
    lists_in_aux.assign(lists_in_aux.size(), false);
    aux.reset(static_cast<std::size_t>(fbrn.size() / tbrana::SIZE) * 4 + 1024);
    parts[checked] = {};
    parts[checked].e = load_part(fprv, fbrn, fspj, fspi, kFillAll, parts[checked].nprv, parts[checked].nbrn);
  }
  std::vector<bool>().swap(lists_in_aux);
  nprv = parts[checked].nprv;
  nbrn = parts[checked].nbrn;
  return parts[checked].e;
}

// The threads of a load: as asked, or, for a large database, as many as
// there are cores.
unsigned truua::load_threads(std::int64_t gates) const {
  if (threads != 0) return threads;
  return gates >= kImportSharedFrom ? thread_budget() : 1;
}

// The fields each of up to four threads fills, the calling thread's first.
// The shares weigh about the same on the generated million-gate database.
std::vector<unsigned> truua::fill_shares(unsigned n) {
  switch (std::min(n, 4u)) {
    case 1: return {kFillAll};
    case 2: return {kFillElements | kFillNames | kFillPorts, kFillWires | kFillNets | kChecks};
    case 3: return {kFillElements | kFillNames, kFillPorts | kFillWires, kFillNets | kChecks};
    default: return {kFillElements | kFillNames, kFillPorts, kFillWires, kFillNets | kChecks};
  }
}

terr truua::load_part(const trecfile& prv, const trecfile& brn, const trecfile& spj, const trecfile& spi, unsigned fill,
                      int& nprv, int& nbrn, tgate_lists::tcursor* ahead) {
  assert(ahead == nullptr || !(fill & (kFillWires | kFillNets)));
  trecfile fprv = prv.view(), fbrn = brn.view(), fspj = spj.view(), fspi = spi.view();
  terr e = check_uuaconsist(fprv, fbrn, fspj, fspi, fill);
  if (e == ERR_OK) e = read_circ(fprv, fbrn, fspj, fspi, nprv, nbrn, fill, ahead);
  while (e == ERR_OK && fprv.good()) e = read_element(fprv, fbrn, fspj, fspi, nprv, nbrn, fill, ahead);
  if (e == ERR_OK && (fill & kFillPorts)) P = union_of(INP, OUTP, CI);
  return e;
}

terr truua::check_uuaconsist(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, unsigned fill) {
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

terr truua::read_circ(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, int& nprv, int& nbrn,
                      unsigned fill, tgate_lists::tcursor* ahead) {
  tprvek circ;
  read_prvek(fprv, circ);
  if (!fprv.good() || passtr2stl(circ.typ) != "Circuit") return ERR_NO_CIRCUIT;
  ++nprv;
  if (fill & kFillElements) name = passtr2stl(circ.jmeno);

  fbrn.seek(circ.iprv * tbrana::SIZE);
  const std::pair<tdir, int> groups[] = {{tdir::in, circ.pvst}, {tdir::inout, circ.pvsvy}, {tdir::out, circ.pvyst}};
  for (auto [dir, count] : groups) {
    for (int k = 0; k < count && all_good(fbrn, fspj, fspi); ++k) {
      tbrana g;
      read_brana(fbrn, g);
      if (!fbrn.good()) break;  // a record cut short is not used
      if (fill & kFillElements) {
        if (dir != tdir::out) PI.insert(g.cislo);
        if (dir != tdir::in) PO.insert(g.cislo);
      }
      if (fill & kFillNames) GN.insert({g.cislo, passtr2stl(g.jmeno)});
      if (fill & kFillPorts) WIDTH.insert({g.cislo, g.sspoje});
      fspj.seek(g.ispoje * tspoj::SIZE);
      if (ahead == nullptr || !ahead->next(g.ispoje)) read_con(fspj, fspi, g.cislo, fill);
      ++nbrn;
    }
  }
  return all_good(fbrn, fspj, fspi) ? ERR_OK : ERR_FORMAT;
}

terr truua::read_element(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, int& nprv, int& nbrn,
                         unsigned fill, tgate_lists::tcursor* ahead) {
  tprvek p;
  read_prvek(fprv, p);
  if (!fprv.good()) return ERR_OK;  // the end of the element file, a partial record included
  ++nprv;
  const bool elements = (fill & kFillElements) != 0;
  const bool described = elements || (fill & kChecks);  // asks for the type's description
  const std::string typ = described ? passtr2stl(p.typ) : std::string();
  if (elements) {
    ELN.insert(ELN.end(), {p.cislo, passtr2stl(p.jmeno)});
    ELT.insert(ELT.end(), {p.cislo, typ});
    E.insert(E.end(), p.cislo);
  }

  const std::int64_t offs = p.iprv * tbrana::SIZE;
  if (described) {
    if (auto it = vhc.find(typ); it != vhc.end()) {
      if (elements && it->second.isreg) R.insert(R.end(), p.cislo);
      if (elements && it->second.isinv) INV.insert(INV.end(), p.cislo);
      if (findM(fbrn, *it, offs, p.pvst, p.pvsvy, p.pvyst, fill) != ERR_OK) return ERR_INCONSISTENT;
    }
  }

  fbrn.seek(offs);
  telset gates;
  const std::pair<tdir, int> groups[] = {{tdir::in, p.pvst}, {tdir::inout, p.pvsvy}, {tdir::out, p.pvyst}};
  for (auto [dir, count] : groups) {
    for (int k = 0; k < count && all_good(fbrn, fspj, fspi); ++k) {
      tbrana g;
      read_brana(fbrn, g);
      if (!fbrn.good()) break;  // a record cut short is not used
      if (fill & kFillPorts) {
        if (check_exc(name_view(g.jmeno))) {
          CI.insert(CI.end(), g.cislo);
        } else {
          if (dir != tdir::out) INP.insert(INP.end(), g.cislo);
          if (dir != tdir::in) OUTP.insert(OUTP.end(), g.cislo);
        }
        IPSI.insert(IPSI.end(), {g.cislo, p.cislo});
        WIDTH.insert(WIDTH.end(), {g.cislo, g.sspoje});
      }
      if (elements) gates.insert(gates.end(), g.cislo);
      if (fill & kFillNames) GN.insert(GN.end(), {g.cislo, passtr2stl(g.jmeno)});
      fspj.seek(g.ispoje * tspoj::SIZE);
      if (ahead == nullptr || !ahead->next(g.ispoje)) read_con(fspj, fspi, g.cislo, fill);
      ++nbrn;
    }
  }
  if (elements) PSI.insert(PSI.end(), {p.cislo, std::move(gates)});
  return all_good(fbrn, fspj, fspi) ? ERR_OK : ERR_FORMAT;
}

bool truua::read_con(trecfile& fspj, trecfile& fspi, tid from, unsigned fill) {
  if (!(fill & (kFillWires | kFillNets | kChecks))) return true;  // trusted, and nothing to fill
  const std::int64_t rec = fspj.tell() / tspoj::SIZE;
  tspoj s;
  read_spoj(fspj, s);
  if (!fspj.good()) return false;
  fspi.seek(s.iprv * SPI_SIZE);
  const int n = s.podkud + s.podkam + s.pkam;
  std::array<tid, 3 * 255> list;  // the entries read whole
  const int got = read_spi_list(fspi, list.data(), n);

  if (fill & kFillWires) {
    // Sorted, the entries go into C in key order: gates come mostly in
    // ascending order, so most pairs are appended to C's base.
    std::sort(list.begin(), list.begin() + got);
    add_wires(from, list.data(), list.data() + got);
  }
  if (fill & kFillNets) note_net(from, list.data(), list.data() + got, got == n, rec);
  return fspi.good();
}

void truua::note_net(tid from, const tid* b, const tid* e, bool whole, std::int64_t rec) {
  // A gate not yet seen starts a net, made of itself and the entries.
  if (aux.insert(from)) {
    telset gates(b, e);
    gates.insert(from);
    V.insert(V.end(), {from, std::move(gates)});
  }
  if (whole && rec >= 0 && static_cast<std::uint64_t>(rec) < lists_in_aux.size()) {
    if (lists_in_aux[static_cast<std::size_t>(rec)]) return;
    lists_in_aux[static_cast<std::size_t>(rec)] = true;
  }
  aux.insert(b, e);
}

void truua::add_wires(tid from, const tid* b, const tid* e) {
  for (; b != e; ++b) {
    const tpair wire{from, *b};
    if (!C.try_append(wire)) C.insert(wire);
  }
}

void truua::fill_wires(const tgate_lists& lists) {
  lists.for_each([&](const tgate_lists::tgate& g, const tid* b, const tid* e) { add_wires(g.from, b, e); });
}

void truua::fill_nets(const tgate_lists& lists) {
  lists.for_each(
      [&](const tgate_lists::tgate& g, const tid* b, const tid* e) { note_net(g.from, b, e, true, g.ispoje); });
}

terr truua::findM(trecfile& fbrn, const tvhc::value_type& it, std::int64_t offs, int inn, int inoutn, int outn,
                  unsigned fill) {
  // Names are compared where they are stored: this runs for every input of
  // every element.
  fbrn.seek(offs);
  for (int k = 0; k < inn + inoutn && fbrn.good(); ++k) {
    tbrana i;
    read_brana(fbrn, i);
    if (!fbrn.good()) return ERR_FORMAT;
    const std::string* outs = transfer_end(it, name_view(i.jmeno));
    if (outs == nullptr) continue;

    const std::int64_t behind = fbrn.tell();
    fbrn.seek(offs + inn * tbrana::SIZE);
    bool found = false;
    tbrana o;
    for (int j = 0; j < inoutn + outn && fbrn.good() && !found; ++j) {
      read_brana(fbrn, o);
      found = fbrn.good() && name_view(o.jmeno) == *outs;
    }
    if (!found) return ERR_INCONSISTENT;
    if (fill & kFillElements) M.insert(tpair{i.cislo, o.cislo});
    fbrn.seek(behind);
  }
  return fbrn.good() ? ERR_OK : ERR_FORMAT;
}

bool truua::getMend(const tvhc::value_type& it_vhc, const std::string& ins, std::string& outs) const {
  const std::string* to = transfer_end(it_vhc, ins);
  if (to != nullptr) outs = *to;
  return to != nullptr;
}
