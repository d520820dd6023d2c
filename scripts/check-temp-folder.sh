#!/usr/bin/env bash
# Fails when a test run left anything in its temporary folder (the TMPDIR the run was given):
# every test writes in a folder of its own and removes it.
set -u
folder="${1:?usage: check-temp-folder.sh FOLDER}"
if [ ! -d "$folder" ]; then
  echo "no temporary folder $folder"
  exit 1
fi
left="$(cd "$folder" && find . -mindepth 1 -maxdepth 2 | sort)"
if [ -n "$left" ]; then
  echo "the tests left these in $folder:"
  echo "$left"
  exit 1
fi
echo "nothing left in $folder"
