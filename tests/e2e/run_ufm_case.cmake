# Runs one end-to-end case of ufm and compares it with its golden files.
#
#   cmake -DTOOL=... -DCASE_DIR=... -DNAME=... -DWORK=... [-DARGS=a;b] [-DEXPECT_RC=n]
#         [-DFILES=a;b] [-DMAKE_DB=... -DDB=kind] [-DOUTPUT=file] -P run_ufm_case.cmake
#
# The case's input files (CASE_DIR/NAME.*, except the goldens) and the shared
# inputs CASE_DIR/FILES are copied into WORK; when DB is given, MAKE_DB
# writes the circuit database of that kind as WORK/DB (DB.prv, .brn, .spj,
# .spi).  The tool runs in WORK with ARGS.  Its standard output must equal
# CASE_DIR/NAME.out and its standard error CASE_DIR/NAME.err; a golden that
# does not exist stands for no output.  When OUTPUT names a file the tool
# writes, it must equal CASE_DIR/NAME.OUTPUT.golden.
# With the environment variable UFM_REFRESH_GOLDEN=1 the goldens are
# rewritten instead.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(GLOB inputs "${CASE_DIR}/${NAME}.*")
foreach(f ${FILES})
  list(APPEND inputs "${CASE_DIR}/${f}")
endforeach()
foreach(f ${inputs})
  if(NOT f MATCHES "\\.(out|err|golden)$")
    file(COPY "${f}" DESTINATION "${WORK}")
  endif()
endforeach()
if(DB)
  execute_process(COMMAND "${MAKE_DB}" "${DB}" "${WORK}/${DB}" RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "cannot make the circuit database ${DB}")
  endif()
endif()

execute_process(COMMAND "${TOOL}" ${ARGS}
                WORKING_DIRECTORY "${WORK}"
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err
                RESULT_VARIABLE rc)

if(NOT DEFINED EXPECT_RC)
  set(EXPECT_RC 0)
endif()
if(NOT rc EQUAL EXPECT_RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_RC}\n${out}\n${err}")
endif()

set(golden_out "${CASE_DIR}/${NAME}.out")
set(golden_err "${CASE_DIR}/${NAME}.err")
if("$ENV{UFM_REFRESH_GOLDEN}" STREQUAL "1")
  foreach(stream out err)
    if("${${stream}}" STREQUAL "")
      file(REMOVE "${golden_${stream}}")
    else()
      file(WRITE "${golden_${stream}}" "${${stream}}")
    endif()
  endforeach()
  if(OUTPUT)
    file(COPY_FILE "${WORK}/${OUTPUT}" "${CASE_DIR}/${NAME}.${OUTPUT}.golden")
  endif()
  return()
endif()

set(label_out "standard output")
set(label_err "standard error")
foreach(stream out err)
  set(expected "")
  if(EXISTS "${golden_${stream}}")
    file(READ "${golden_${stream}}" expected)
  endif()
  if(NOT "${${stream}}" STREQUAL "${expected}")
    file(WRITE "${WORK}/actual.${stream}" "${${stream}}")
    file(WRITE "${WORK}/expected.${stream}" "${expected}")
    execute_process(COMMAND diff -u "${WORK}/expected.${stream}" "${WORK}/actual.${stream}")
    message(FATAL_ERROR "${label_${stream}} differs from ${golden_${stream}}")
  endif()
endforeach()
if(OUTPUT)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${OUTPUT}"
                          "${CASE_DIR}/${NAME}.${OUTPUT}.golden" RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    execute_process(COMMAND diff -u "${CASE_DIR}/${NAME}.${OUTPUT}.golden" "${WORK}/${OUTPUT}")
    message(FATAL_ERROR "${OUTPUT} differs from its golden file")
  endif()
endif()
