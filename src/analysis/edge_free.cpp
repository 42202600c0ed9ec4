#include "analysis/edge_free.h"

#include "analysis/transfer_condition.h"

tedge_steps::tedge_steps(const truua& u) : u_(u) {
  for (const tpair& m : u.M) {
    if (is_edge_transfer(u, m.f, m.s)) edges_.insert(edges_.end(), m);
  }
}
