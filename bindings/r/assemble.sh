#!/bin/sh
# Copies the library's own sources into the R package's src/, keeping the
# project's folder layout (the sources include each other as
# "core/capacity.h" from src/ and the interface as "boolsplit.h";
# src/Makevars compiles with -I. -Iinclude -Isrc). The folders are those of the project's
# library-folders.txt, which is copied too so that configure reads the same
# list. The Version: line of the package's DESCRIPTION is written from the
# library's version (include/boolsplit_version.h), and the project's
# example data examples/planted.csv goes to inst/extdata. Run it before
# R CMD INSTALL or R CMD build:
#   bindings/r/assemble.sh && R CMD INSTALL bindings/r
# With an argument it fills the src/ of that copy of the package instead.
# The copies are not kept in the repository (bindings/r/.gitignore).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
package=$(cd "${1:-$here}" && pwd)
src="$package/src"

if [ ! -f "$root/include/boolsplit.h" ]; then
  echo "assemble.sh: $root/include/boolsplit.h not found" >&2
  exit 1
fi

folders=$(grep '^[a-z]' "$root/library-folders.txt")
rm -rf "$src/include"
for dir in $folders; do rm -rf "${src:?}/$dir"; done
mkdir -p "$src/include"
cp "$root"/include/*.h "$src/include/"
cp "$root/library-folders.txt" "$src/"

# the version: the first "MAJOR.MINOR.PATCH" string of the header
version=$(sed -n 's/^#define BOOLSPLIT_VERSION[^"]*"\([0-9][0-9.]*\)".*/\1/p' \
  "$root/include/boolsplit_version.h" | head -n 1)
if [ -z "$version" ]; then
  echo "assemble.sh: no version in $root/include/boolsplit_version.h" >&2
  exit 1
fi
sed "s/^Version:.*/Version: $version/" "$package/DESCRIPTION" > "$package/DESCRIPTION.new"
mv "$package/DESCRIPTION.new" "$package/DESCRIPTION"

# the example data set the vignette and the examples read
# (system.file("extdata", "planted.csv", package = "boolsplit"))
mkdir -p "$package/inst/extdata"
cp "$root/examples/planted.csv" "$package/inst/extdata/"

copied=0
for dir in $folders; do
  mkdir -p "$src/$dir"
  for file in "$root/$dir"/*.cpp "$root/$dir"/*.h "$root/$dir"/*.hpp "$root/$dir"/*.inc; do
    [ -f "$file" ] || continue
    cp "$file" "$src/$dir/"
    copied=$((copied + 1))
  done
done
echo "assemble.sh: copied the interface and $copied library files into $src"
