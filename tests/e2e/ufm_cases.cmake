# End-to-end cases of ufm: transcripts, error texts and written models
# against goldens in ufm_cases/.  Included from CMakeLists.txt.
set(ufm_cases ${CMAKE_CURRENT_SOURCE_DIR}/ufm_cases)

add_executable(e2e_make_db make_db.cpp)
target_link_libraries(e2e_make_db PRIVATE ufm_import)

# ufm_case(NAME [ARGS ...] [RC n] [DB kind] [FILES shared inputs ...] [OUTPUT file])
function(ufm_case name)
  cmake_parse_arguments(C "" "RC;OUTPUT;DB" "ARGS;FILES" ${ARGN})
  if(NOT DEFINED C_RC)
    set(C_RC 0)
  endif()
  add_test(NAME e2e.ufm.${name}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:ufm> -DMAKE_DB=$<TARGET_FILE:e2e_make_db> -DDB=${C_DB}
                   -DCASE_DIR=${ufm_cases} -DNAME=${name} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/runs/ufm/${name}
                   "-DARGS=${C_ARGS}" "-DFILES=${C_FILES}" -DEXPECT_RC=${C_RC} -DOUTPUT=${C_OUTPUT}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/run_ufm_case.cmake)
endfunction()

ufm_case(help ARGS --help)
ufm_case(version ARGS --version)
# The help of every command, --threads included.
foreach(command analyse import check stats dot report scan cut)
  ufm_case(help_${command} ARGS ${command} --help)
endforeach()
ufm_case(no_command RC 1)
ufm_case(unknown_stage ARGS analyse counter -o out.ufm --stop-after loops RC 1)
ufm_case(missing_output ARGS analyse counter RC 1)

# The counter's descriptions and exception list are counter.vhc and
# counter.exc, the defaults for the database "counter".
set(described FILES counter.vhc counter.exc)
ufm_case(analyse DB counter ${described} ARGS analyse counter -o counter.ufm OUTPUT counter.ufm)
# Each stage to stop after, with the model written as far as it was computed.
foreach(stage paths access test-registers scan)
  string(REPLACE "-" "_" case analyse_${stage})
  ufm_case(${case} DB counter ${described} OUTPUT counter.ufm ARGS analyse counter -o counter.ufm --stop-after ${stage})
endforeach()
# Transfers naming ports the elements lack: left out of the file, with warnings.
ufm_case(analyse_unmatched DB counter FILES counter.exc OUTPUT counter.ufm
         ARGS analyse counter -o counter.ufm --elements analyse_unmatched.vhc)
# Quiet: the summary alone, the same model.
ufm_case(analyse_quiet DB counter ${described} ARGS analyse counter -o counter.ufm -q OUTPUT counter.ufm)
ufm_case(analyse_import DB counter OUTPUT counter.ufm
         ARGS analyse counter -o counter.ufm --elements analyse_import.types --exceptions analyse_import.clocks
              --stop-after import)
# A model analysed again: the same file as the analysis of its database.
ufm_case(analyse_model ARGS analyse analyse_model.ufm -o again.ufm OUTPUT again.ufm)
ufm_case(analyse_model_elements ARGS analyse analyse_model.ufm -o again.ufm --elements counter.vhc RC 1
         FILES analyse_model.ufm)
ufm_case(analyse_neither ARGS analyse . -o out.ufm RC 2)
ufm_case(analyse_no_database ${described} ARGS analyse counter -o out.ufm RC 2)
ufm_case(analyse_bad_elements DB counter FILES counter.exc
         ARGS analyse counter -o out.ufm --elements analyse_bad_elements.vhc RC 2)
ufm_case(analyse_no_exceptions DB counter FILES counter.vhc ARGS analyse counter -o out.ufm RC 2)
ufm_case(analyse_inconsistent DB inconsistent ${described}
         ARGS analyse inconsistent -o out.ufm --elements counter.vhc --exceptions counter.exc RC 2)
ufm_case(analyse_truncated DB truncated ${described}
         ARGS analyse truncated -o out.ufm --elements counter.vhc --exceptions counter.exc RC 2)
ufm_case(analyse_unwritable DB counter ${described} ARGS analyse counter -o no/such/dir/out.ufm RC 2)
# A memory limit below what the process holds already: the path search
# stops before it starts, and no model is written.
# One thread: the estimate counts a search row per thread.
ufm_case(analyse_memory_limit DB counter ${described} ARGS analyse counter -o out.ufm --memory-limit 1 --threads 1 RC 4)

ufm_case(check_passes ARGS check check_passes.ufm)
ufm_case(check_unbound ARGS check check_unbound.ufm RC 3)
ufm_case(check_no_registers ARGS check check_no_registers.ufm RC 3)
ufm_case(check_unreadable ARGS check check_unreadable.ufm RC 2)
# A format error names its place: a netlist's line, a model's line and section.
ufm_case(import_bad_bench ARGS import import_bad_bench.bench -o out RC 2)
ufm_case(cut_quiet_truncated ARGS cut cut_quiet_truncated.ufm -o out.ufm -q RC 2)
ufm_case(check_missing ARGS check missing.ufm RC 2)

# Quiet: the result lines alone, errors on standard error; the model as a
# run with the transcript writes it.
ufm_case(cut_quiet ARGS cut cut_quiet.ufm -o out.ufm -q OUTPUT out.ufm)
ufm_case(cut_quiet_fewest FILES cut_quiet.ufm ARGS cut cut_quiet.ufm -o out.ufm --fewest -q OUTPUT out.ufm)
ufm_case(cut_quiet_missing ARGS cut missing.ufm -q RC 2)
ufm_case(cut_quiet_unwritable FILES cut_quiet.ufm ARGS cut cut_quiet.ufm -o no/such/dir/out.ufm -q RC 2)
ufm_case(scan_quiet FILES cut_quiet.ufm ARGS scan cut_quiet.ufm -q)
