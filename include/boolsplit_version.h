/*
 * boolsplit_version: the library's version, stated once. The CMake build,
 * the Python package and the R package read the numbers from this file;
 * boolsplit_version() (boolsplit_fit.h) returns BOOLSPLIT_VERSION.
 */
#ifndef BOOLSPLIT_VERSION_H
#define BOOLSPLIT_VERSION_H

#define BOOLSPLIT_VERSION_MAJOR 0
#define BOOLSPLIT_VERSION_MINOR 1
#define BOOLSPLIT_VERSION_PATCH 0
#define BOOLSPLIT_VERSION "0.1.0"

#endif /* BOOLSPLIT_VERSION_H */
