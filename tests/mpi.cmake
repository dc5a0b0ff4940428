# boolsplit-mpi under mpirun (tests/mpi/test_mpi.py): 1, 2 and 4 processes,
# oversubscribed, allowed to run as root. Registered when the launcher was
# built (MPI found) and mpirun is there; otherwise a message says so.
if(TARGET boolsplit_mpi AND TARGET boolsplit_cli)
  find_program(BOOLSPLIT_MPIRUN NAMES mpirun mpiexec)
  if(BOOLSPLIT_MPIRUN)
    find_package(Python3 COMPONENTS Interpreter REQUIRED)
    add_test(NAME mpi_launcher
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/mpi/test_mpi.py
                     --mpirun ${BOOLSPLIT_MPIRUN} --launcher $<TARGET_FILE:boolsplit_mpi>
                     --tool $<TARGET_FILE:boolsplit_cli> --library $<TARGET_FILE:boolsplit>)
    set_tests_properties(mpi_launcher PROPERTIES TIMEOUT 900)
  else()
    message(STATUS "mpirun not found: the MPI launcher's tests are not registered")
  endif()
elseif(NOT BOOLSPLIT_SANITIZE AND NOT BOOLSPLIT_TSAN)
  message(STATUS "boolsplit-mpi not built: its tests are not registered")
endif()
