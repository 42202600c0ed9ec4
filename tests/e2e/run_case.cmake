# Runs one end-to-end case of a tool and compares it with its golden files.
#
#   cmake -DTOOL=... -DCASE_DIR=... -DNAME=... -DWORK=... [-DARGS=a;b] [-DEXPECT_RC=n]
#         [-DOUTPUT=file] -P run_case.cmake
#
# The case's input files (CASE_DIR/NAME.*, except the goldens) are copied into
# WORK, the tool runs there with ARGS, and its standard output (the elapsed
# time and the tool's path masked) must equal CASE_DIR/NAME.out.  When OUTPUT
# names a file the tool writes, it must equal CASE_DIR/NAME.OUTPUT.golden.
# With the environment variable UFM_REFRESH_GOLDEN=1 the goldens are
# rewritten instead.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(GLOB inputs "${CASE_DIR}/${NAME}.*")
foreach(f ${inputs})
  if(NOT f MATCHES "\\.(out|golden)$")
    file(COPY "${f}" DESTINATION "${WORK}")
  endif()
endforeach()

execute_process(COMMAND "${TOOL}" ${ARGS}
                WORKING_DIRECTORY "${WORK}"
                OUTPUT_VARIABLE out
                RESULT_VARIABLE rc)
string(REPLACE "${TOOL}" "TOOL" out "${out}")
string(REGEX REPLACE "Analysis finished @ [^\n]*" "Analysis finished @ <elapsed>" out "${out}")

if(NOT DEFINED EXPECT_RC)
  set(EXPECT_RC 0)
endif()
if(NOT rc EQUAL EXPECT_RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_RC}\n${out}")
endif()

set(golden "${CASE_DIR}/${NAME}.out")
if("$ENV{UFM_REFRESH_GOLDEN}" STREQUAL "1")
  file(WRITE "${golden}" "${out}")
  if(OUTPUT)
    file(COPY_FILE "${WORK}/${OUTPUT}" "${CASE_DIR}/${NAME}.${OUTPUT}.golden")
  endif()
  return()
endif()

file(READ "${golden}" expected)
if(NOT out STREQUAL expected)
  file(WRITE "${WORK}/actual.out" "${out}")
  execute_process(COMMAND diff -u "${golden}" "${WORK}/actual.out")
  message(FATAL_ERROR "transcript differs from ${golden}")
endif()
if(OUTPUT)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${OUTPUT}"
                          "${CASE_DIR}/${NAME}.${OUTPUT}.golden" RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    execute_process(COMMAND diff -u "${CASE_DIR}/${NAME}.${OUTPUT}.golden" "${WORK}/${OUTPUT}")
    message(FATAL_ERROR "${OUTPUT} differs from its golden file")
  endif()
endif()
