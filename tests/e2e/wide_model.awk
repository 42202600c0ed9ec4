# A model file of n registers with long names (as Yosys gives generated
# cells and register-file entries), each loaded from and observed at the k
# registers after it, beside g gates of seven types: a report of it must
# fold its lists and break its names to fit the page.
#   awk -v n=200 -v k=40 -v g=1500 -f wide_model.awk > wide.ufm
BEGIN {
  if (!n) n = 200
  if (!k) k = 40
  if (!g) g = 1500
  print "$NAME: \"wide\""
  printf "$E: "; for (i = 1; i <= n + g; i++) printf "%d,", i; print "."
  printf "$R: "; for (i = 1; i <= n; i++) printf "%d,", i; print "."
  print "$INV: ."
  printf "$ELN: "
  for (i = 1; i <= n; i++) printf "%d-\"soc_core_pipeline_writeback_stage_register_file_entry_%d_q\";", i, i
  for (i = n + 1; i <= n + g; i++) printf "%d-\"$auto$opt_dff.cc:1246:run$%d_generated_cell\";", i, i
  print "."
  printf "$ELT: "
  for (i = 1; i <= n; i++) printf "%d-\"$adffe\";", i
  for (i = n + 1; i <= n + g; i++) printf "%d-\"$reduce_xor_%d\";", i, i % 7
  print "."
  print "$PI: ."; print "$PO: ."
  printf "$INP: "; for (i = 1; i <= n; i++) printf "%d,", 10000 + i; print "."
  printf "$OUTP: "; for (i = 1; i <= n; i++) printf "%d,", 20000 + i; print "."
  print "$CI: ."
  printf "$P: "; for (i = 1; i <= n; i++) printf "%d,%d,", 10000 + i, 20000 + i; print "."
  printf "$GN: "; for (i = 1; i <= n; i++) printf "%d-\"D\";%d-\"Q\";", 10000 + i, 20000 + i; print "."
  print "$WIDTH: ."
  printf "$PSI: "; for (i = 1; i <= n; i++) printf "%d-%d,%d,.;", i, 10000 + i, 20000 + i; print "."
  print "$V: ."; print "$C: ."; print "$M: ."; print "$MI: ."; print "$I: ."; print "$II: ."; print "$RO: ."
  print "$DELTA: ."; print "$EG: ."; print "$PG: ."; print "$CG: ."
  for (s = 0; s < 2; s++) {
    printf(s ? "$TRV: " : "$TDR: ")
    for (i = 1; i <= n; i++) {
      printf "%d-", (s ? 20000 : 10000) + i
      for (j = 0; j < k; j++) printf "%d,", (i + j) % n + 1
      printf ".;"
    }
    print "."
  }
  print "$TIR: ."; print "$TOR: ."; print "$SCAN: ."
}
