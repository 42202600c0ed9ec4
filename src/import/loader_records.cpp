// The records of a database load: the circuit record and the element
// records with their gates, each gate's connection and its gate list, and
// the transfers of the described elements.
#include <algorithm>
#include <array>
#include <string_view>

#include "import/loader.h"

namespace {

// The three gate groups of a record, in the order in which they are stored.
enum class tdir { in, inout, out };

// Whether every stream that a gate loop uses can still be read.
bool all_good(const trecfile& fbrn, const trecfile& fspj, const trecfile& fspi) {
  return fbrn.good() && fspj.good() && fspi.good();
}

// The text of a stored text field, in place.
std::string_view name_view(const tpasstr& s) {
  return {s.data() + 1, std::min<std::size_t>(static_cast<unsigned char>(s[0]), 20)};
}

}  // namespace

terr tdb_loader::read_circ(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, int& nprv, int& nbrn,
                           unsigned fill, tgate_lists::tcursor* ahead) {
  tprvek circ;
  read_prvek(fprv, circ);
  if (!fprv.good() || passtr2stl(circ.typ) != "Circuit") return ERR_NO_CIRCUIT;
  ++nprv;
  if (fill & kFillElements) u.name = passtr2stl(circ.jmeno);

  fbrn.seek(circ.iprv * tbrana::kSize);
  const std::pair<tdir, int> groups[] = {{tdir::in, circ.pvst}, {tdir::inout, circ.pvsvy}, {tdir::out, circ.pvyst}};
  for (auto [dir, count] : groups) {
    for (int k = 0; k < count && all_good(fbrn, fspj, fspi); ++k) {
      tbrana g;
      read_brana(fbrn, g);
      if (!fbrn.good()) break;  // a record cut short is not used
      if (fill & kFillElements) {
        if (dir != tdir::out) u.PI.insert(g.cislo);
        if (dir != tdir::in) u.PO.insert(g.cislo);
      }
      if (fill & kFillNames) u.GN.insert({g.cislo, passtr2stl(g.jmeno)});
      if (fill & kFillPorts) u.WIDTH.insert({g.cislo, g.sspoje});
      fspj.seek(g.ispoje * tspoj::kSize);
      if (ahead == nullptr || !ahead->next(g.ispoje)) read_con(fspj, fspi, g.cislo, fill);
      ++nbrn;
    }
  }
  return all_good(fbrn, fspj, fspi) ? ERR_OK : ERR_FORMAT;
}

terr tdb_loader::read_element(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, int& nprv, int& nbrn,
                              unsigned fill, tgate_lists::tcursor* ahead) {
  tprvek p;
  read_prvek(fprv, p);
  if (!fprv.good()) return ERR_OK;  // the end of the element file, a partial record included
  ++nprv;
  const bool elements = (fill & kFillElements) != 0;
  const bool described = elements || (fill & kChecks);  // asks for the type's description
  const std::string typ = described ? passtr2stl(p.typ) : std::string();
  if (elements) {
    u.ELN.insert(u.ELN.end(), {p.cislo, passtr2stl(p.jmeno)});
    u.ELT.insert(u.ELT.end(), {p.cislo, typ});
    u.E.insert(u.E.end(), p.cislo);
  }

  const std::int64_t offs = p.iprv * tbrana::kSize;
  if (described) {
    if (auto it = vhc.find(typ); it != vhc.end()) {
      if (elements && it->second.isreg) u.R.insert(u.R.end(), p.cislo);
      if (elements && it->second.isinv) u.INV.insert(u.INV.end(), p.cislo);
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
        if (exc.find(name_view(g.jmeno)) != exc.end()) {
          u.CI.insert(u.CI.end(), g.cislo);
        } else {
          if (dir != tdir::out) u.INP.insert(u.INP.end(), g.cislo);
          if (dir != tdir::in) u.OUTP.insert(u.OUTP.end(), g.cislo);
        }
        IPSI.insert(IPSI.end(), {g.cislo, p.cislo});
        u.WIDTH.insert(u.WIDTH.end(), {g.cislo, g.sspoje});
      }
      if (elements) gates.insert(gates.end(), g.cislo);
      if (fill & kFillNames) u.GN.insert(u.GN.end(), {g.cislo, passtr2stl(g.jmeno)});
      fspj.seek(g.ispoje * tspoj::kSize);
      if (ahead == nullptr || !ahead->next(g.ispoje)) read_con(fspj, fspi, g.cislo, fill);
      ++nbrn;
    }
  }
  if (elements) u.PSI.insert(u.PSI.end(), {p.cislo, std::move(gates)});
  return all_good(fbrn, fspj, fspi) ? ERR_OK : ERR_FORMAT;
}

bool tdb_loader::read_con(trecfile& fspj, trecfile& fspi, tid from, unsigned fill) {
  if (!(fill & (kFillWires | kFillNets | kChecks))) return true;  // trusted, and nothing to fill
  const std::int64_t rec = fspj.tell() / tspoj::kSize;
  tspoj s;
  read_spoj(fspj, s);
  if (!fspj.good()) return false;
  fspi.seek(s.iprv * kSpiSize);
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

void tdb_loader::note_net(tid from, const tid* b, const tid* e, bool whole, std::int64_t rec) {
  // A gate not yet seen starts a net, made of itself and the entries.
  if (aux.insert(from)) {
    telset gates(b, e);
    gates.insert(from);
    u.V.insert(u.V.end(), {from, std::move(gates)});
  }
  if (whole && rec >= 0 && static_cast<std::uint64_t>(rec) < lists_in_aux.size()) {
    if (lists_in_aux[static_cast<std::size_t>(rec)]) return;
    lists_in_aux[static_cast<std::size_t>(rec)] = true;
  }
  aux.insert(b, e);
}

void tdb_loader::add_wires(tid from, const tid* b, const tid* e) {
  for (; b != e; ++b) {
    const tpair wire{from, *b};
    if (!u.C.try_append(wire)) u.C.insert(wire);
  }
}

void tdb_loader::fill_wires(const tgate_lists& lists) {
  lists.for_each([&](const tgate_lists::tgate& g, const tid* b, const tid* e) { add_wires(g.from, b, e); });
}

void tdb_loader::fill_nets(const tgate_lists& lists) {
  lists.for_each(
      [&](const tgate_lists::tgate& g, const tid* b, const tid* e) { note_net(g.from, b, e, true, g.ispoje); });
}

terr tdb_loader::findM(trecfile& fbrn, const tvhc::value_type& it, std::int64_t offs, int inn, int inoutn, int outn,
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
    fbrn.seek(offs + inn * tbrana::kSize);
    bool found = false;
    tbrana o;
    for (int j = 0; j < inoutn + outn && fbrn.good() && !found; ++j) {
      read_brana(fbrn, o);
      found = fbrn.good() && name_view(o.jmeno) == *outs;
    }
    if (!found) return ERR_INCONSISTENT;
    if (fill & kFillElements) u.M.insert(tpair{i.cislo, o.cislo});
    fbrn.seek(behind);
  }
  return fbrn.good() ? ERR_OK : ERR_FORMAT;
}
