#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a fresh folder: install-tree.sh CMAKE BUILD_DIR PREFIX
set -eu
cmake=$1 build=$2 prefix=$3
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix"
