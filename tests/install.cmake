# cmake --install into a fresh prefix, then the tool, pkg-config and
# find_package(boolsplit) used from there (tests/install/check_install.sh).
# Needs the tool (left out of the sanitizer builds) and pkg-config.
find_program(BOOLSPLIT_PKG_CONFIG pkg-config)
if(TARGET boolsplit_cli AND BOOLSPLIT_PKG_CONFIG)
  add_test(NAME install_prefix
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/check_install.sh ${PROJECT_BINARY_DIR}
                   ${PROJECT_SOURCE_DIR})
elseif(TARGET boolsplit_cli)
  message(STATUS "boolsplit: the installation test left out: pkg-config not found")
endif()
