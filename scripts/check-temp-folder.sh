#!/usr/bin/env bash
# Fails when a test run left anything in its temporary folder (the TMPDIR the run was given):
# every test writes in a folder of its own and removes it.
#
# With a build tree as well, the tree is checked too: `check-temp-folder.sh --list TREE`
# (before the run, after the build) notes the tree's files in TREE/.test-tree.list, and
# `check-temp-folder.sh FOLDER TREE` (after the run) fails when the tree holds a file or folder
# that was not there then, or a file written since. The temporary folder, CTest's own
# records (Testing/) and the list itself are not counted.
#
# Usage: check-temp-folder.sh FOLDER [TREE]
#        check-temp-folder.sh --list TREE
set -u

# The tree's entries as relative paths, sorted; `find` arguments may follow.
tree_entries() {
  local tree=$1
  shift
  (cd "$tree" && find . -mindepth 1 \
     \( -path ./Testing -o -path ./test-tmp -o -path ./.test-tree.list \) -prune -o "$@" -print | sort)
}

if [ "${1:-}" = "--list" ]; then
  tree="${2:?usage: check-temp-folder.sh --list TREE}"
  tree_entries "$tree" >"$tree/.test-tree.list.new" && mv "$tree/.test-tree.list.new" "$tree/.test-tree.list"
  exit $?
fi

folder="${1:?usage: check-temp-folder.sh FOLDER [TREE]}"
tree="${2:-}"
status=0
if [ ! -d "$folder" ]; then
  echo "no temporary folder $folder"
  exit 1
fi
left="$(cd "$folder" && find . -mindepth 1 -maxdepth 2 | sort)"
if [ -n "$left" ]; then
  echo "the tests left these in $folder:"
  echo "$left"
  status=1
else
  echo "nothing left in $folder"
fi

if [ -n "$tree" ]; then
  list="$tree/.test-tree.list"
  if [ ! -f "$list" ]; then
    echo "no list of $tree from before the tests ($list)"
    exit 1
  fi
  added="$(tree_entries "$tree" | comm -13 "$list" -)"
  written="$(tree_entries "$tree" ! -type d -newer "$list")"
  changed="$(printf '%s\n%s\n' "$added" "$written" | sed '/^$/d' | sort -u)"
  if [ -n "$changed" ]; then
    echo "the tests wrote these in the build tree $tree:"
    echo "$changed"
    status=1
  else
    echo "nothing written in the build tree $tree"
  fi
fi
exit $status
