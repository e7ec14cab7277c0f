#!/bin/sh
# Lays out a temporary product tree and exports the variables that point into it.
# Use: . testsupport/product_tree.sh   (then $OKU_TREE is the root; rm -rf it at the end)
OKU_TREE=$(mktemp -d "${TMPDIR:-/tmp}/okutree.XXXXXX") || exit 1
for d in etc home log lang okumend okuboot plugin bin tmp; do mkdir -p "$OKU_TREE/$d"; done
OKUMEN_DIR=$OKU_TREE
OKUMEND_DIR=$OKU_TREE/etc
HOME=$OKU_TREE/home
NLHOME=$OKU_TREE/home
TMPDIR=$OKU_TREE/tmp
export OKU_TREE OKUMEN_DIR OKUMEND_DIR HOME NLHOME TMPDIR
