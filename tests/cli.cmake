# The command-line tool, run as a user runs it (tests/cli/test_cli.py).
# The sanitizer build leaves the tool out, and with it these tests.
if(TARGET boolsplit_cli)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  foreach(group PlantedExpression JsonAgainstLibrary GroupSummaries SvgPlot Progress Interrupt BadInput)
    add_test(NAME cli_${group}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/cli/test_cli.py
                     --tool $<TARGET_FILE:boolsplit_cli> --library $<TARGET_FILE:boolsplit>
                     ${group})
  endforeach()
endif()
