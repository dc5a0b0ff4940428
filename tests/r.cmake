# The R package's testthat suite (bindings/r). It compiles its own copy of
# the library, so it runs in the plain build only; without R it reports
# that it was skipped and passes. The command-line tool, when built, is
# compared with the package's results.
if(NOT BOOLSPLIT_SANITIZE AND NOT BOOLSPLIT_TSAN)
  set(BOOLSPLIT_R_CLI "")
  if(TARGET boolsplit_cli)
    set(BOOLSPLIT_R_CLI $<TARGET_FILE:boolsplit_cli>)
  endif()
  add_test(NAME r_package
           COMMAND ${PROJECT_SOURCE_DIR}/bindings/r/run-tests.sh ${BOOLSPLIT_R_CLI})
  set_tests_properties(r_package PROPERTIES TIMEOUT 600)
endif()
