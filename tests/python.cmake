# Tests of the Python package (bindings/python/tests, standard-library
# unittest), run against the freshly built shared library. A sanitized
# library cannot be loaded into a plain interpreter, so they are registered
# only in unsanitized builds. Debian's python3-numpy is installed for
# /usr/bin/python3, so that interpreter is preferred; numpy and pandas tests
# skip themselves when those packages are absent.
if(NOT BOOLSPLIT_SANITIZE AND NOT BOOLSPLIT_TSAN)
  if(EXISTS /usr/bin/python3)
    set(BOOLSPLIT_PYTHON /usr/bin/python3)
  else()
    find_program(BOOLSPLIT_PYTHON python3)
  endif()
  if(BOOLSPLIT_PYTHON)
    set(BOOLSPLIT_PY_ROOT ${PROJECT_SOURCE_DIR}/bindings/python)
    set(BOOLSPLIT_PY_ENV
        "BOOLSPLIT_LIBRARY=$<TARGET_FILE:boolsplit>"
        "PYTHONPATH=${BOOLSPLIT_PY_ROOT}"
        "PYTHONDONTWRITEBYTECODE=1")
    if(TARGET boolsplit_cli)
      list(APPEND BOOLSPLIT_PY_ENV "BOOLSPLIT_CLI=$<TARGET_FILE:boolsplit_cli>")
    endif()
    file(GLOB BOOLSPLIT_PY_TESTS CONFIGURE_DEPENDS ${BOOLSPLIT_PY_ROOT}/tests/test_*.py)
    foreach(module ${BOOLSPLIT_PY_TESTS})
      get_filename_component(name ${module} NAME_WE)
      add_test(NAME python_${name}
               COMMAND ${BOOLSPLIT_PYTHON} -m unittest -v ${name}
               WORKING_DIRECTORY ${BOOLSPLIT_PY_ROOT}/tests)
      set_tests_properties(python_${name} PROPERTIES ENVIRONMENT "${BOOLSPLIT_PY_ENV}")
    endforeach()
    # The same tests with numpy and pandas hidden: the package needs the
    # standard library only.
    add_test(NAME python_without_numpy
             COMMAND ${BOOLSPLIT_PYTHON} without_numpy.py
             WORKING_DIRECTORY ${BOOLSPLIT_PY_ROOT}/tests)
    set_tests_properties(python_without_numpy PROPERTIES ENVIRONMENT "${BOOLSPLIT_PY_ENV}")
    # The package installed into a fresh virtual environment, from its
    # folder and from a wheel, compiles and loads its own library, whose
    # results equal this build's; skipped (exit 77) without venv, pip,
    # setuptools or wheel.
    add_test(NAME python_install
             COMMAND ${BOOLSPLIT_PYTHON} ${BOOLSPLIT_PY_ROOT}/tests/install_check.py
                     --python ${BOOLSPLIT_PYTHON} --library $<TARGET_FILE:boolsplit>
                     --root ${PROJECT_SOURCE_DIR})
    set_tests_properties(python_install PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900
                         ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  else()
    message(STATUS "python3 not found: the Python package's tests are not registered")
  endif()
endif()
