# The command-line tool, run as a user runs it (tests/cli/test_cli.py).
# The sanitizer build leaves the tool out, and with it these tests.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(TARGET boolsplit_cli AND NOT Python3_Interpreter_FOUND)
  message(STATUS "boolsplit: the command-line tool's tests left out: python3 not found")
elseif(TARGET boolsplit_cli)
  foreach(group PlantedExpression ShownNames JsonAgainstLibrary GroupSummaries ValidationOptions ResponseOffsets OptionsTable SvgPlot Progress Interrupt InterruptedValidation BadInput
                OutputFiles ReadmeSample Validation SameGroupsAsThePythonPackage Predict ReportedSize Effects
                Bootstrap TimeZero)
    add_test(NAME cli_${group}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/cli/test_cli.py
                     --tool $<TARGET_FILE:boolsplit_cli> --library $<TARGET_FILE:boolsplit>
                     ${group})
  endforeach()
endif()
