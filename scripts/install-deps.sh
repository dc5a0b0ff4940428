#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need.
#   scripts/install-deps.sh          what `make test` needs
#   scripts/install-deps.sh --tool   what the command-line tool alone needs
#                                    (`make demo`)
#   scripts/install-deps.sh --all    also R (with survival), numpy, pandas,
#                                    scikit-learn, matplotlib, Open MPI and the
#                                    fuzzing toolchain, and the LaTeX that
#                                    R CMD build and check need to build the
#                                    R package's vignette
# As root it runs apt-get; otherwise it prints the command and stops.
set -euo pipefail

required=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev python3)
optional=(python3-numpy python3-pandas python3-sklearn python3-matplotlib python3-venv python3-setuptools python3-wheel python3-pip
          r-base-core r-cran-testthat r-cran-survival clang libclang-rt-14-dev valgrind
          libopenmpi-dev openmpi-bin
          texlive-latex-base texlive-latex-recommended texlive-fonts-recommended)

tool=(cmake make g++ libcli11-dev nlohmann-json3-dev)

packages=("${required[@]}")
if [[ "${1:-}" == "--all" ]]; then packages+=("${optional[@]}"); fi
if [[ "${1:-}" == "--tool" ]]; then packages=("${tool[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

cmd="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "boolsplit needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get update && sudo $cmd" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$cmd
