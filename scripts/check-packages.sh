#!/usr/bin/env bash
# Fails when the build uses a file of a Debian package that scripts/install-deps.sh neither
# installs nor brings in as a dependency. Such a package passes every build on a machine that
# happens to have it and stops a new user's first `make run` at the configure step.
#
# What the build used is read from the build folders themselves, so nothing is guessed:
#   - every header a compiler read (ninja's dependency log),
#   - every CMake package file the configure step read (build.ninja's re-run inputs),
#   - every library file named on a link line,
#   - every pkg-config module the CMake files ask for, with the modules they require.
# Each such file outside the project is mapped to the package that owns it; the packages the
# script installs are expanded with their dependencies; anything left over is named.
#
# usage: scripts/check-packages.sh [build-folder ...]   (default: build; missing ones skipped)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

for tool in dpkg-query apt-cache ninja pkg-config; do
  command -v "$tool" > /dev/null || { echo "check-packages: needs $tool" >&2; exit 2; }
done

listed=$(bash -c 'eval "$(sed -n "/^packages=(/,/^)/p" scripts/install-deps.sh)"; echo "${packages[@]}"')
[[ -n "$listed" ]] || { echo "check-packages: no packages=( ... ) list in scripts/install-deps.sh" >&2; exit 2; }

# The listed packages and everything they depend on, alternatives and virtual packages included
# (a virtual package's providers are named on their own lines by apt-cache).
# shellcheck disable=SC2086
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
            --no-replaces --no-enhances $listed 2> /dev/null \
          | grep -v '^ ' | sed -E 's/^<(.*)>$/\1/; s/:.*//' | sort -u)

builds=("$@")
((${#builds[@]})) || builds=(build)
used=$(mktemp)
trap 'rm -f "$used"' EXIT
checked_builds=0
for build in "${builds[@]}"; do
  [[ -f "$build/build.ninja" ]] || continue
  checked_builds=$((checked_builds + 1))
  {
    ninja -C "$build" -t deps 2> /dev/null | grep -E '^\s+/' | sed -E 's/^\s+//'
    sed -n '/^build build.ninja/,/^$/p' "$build/build.ninja" | tr ' ' '\n' | grep '^/'
    ninja -C "$build" -t commands 2> /dev/null | tr ' ' '\n' | grep -E '^/.*\.(so(\.[0-9]+)*|a)$'
  } >> "$used"
done
if ((checked_builds == 0)); then
  echo "check-packages: no configured build folder among: ${builds[*]}" >&2
  exit 2
fi

# pkg-config modules and the ones they require, as their .pc files.
modules=$(git grep -h -o -E 'pkg_check_modules\([^)]*\)' -- '*CMakeLists.txt' '*.cmake' \
            | sed -E 's/pkg_check_modules\(//; s/\)//' | tr ' ' '\n' \
            | grep -v -E '^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH)?$' \
            | grep -v -E '^[A-Z0-9_]+$' | sort -u)
for m in $modules; do
  pc=$(pkg-config --path "$m" 2> /dev/null) || { echo "check-packages: pkg-config module $m not found" >&2; exit 1; }
  echo "$pc" >> "$used"
  for r in $(pkg-config --print-requires --print-requires-private "$m" 2> /dev/null | awk '{print $1}'); do
    pkg-config --path "$r" 2> /dev/null >> "$used" || true
  done
done

# Only files from outside the project. dpkg may know a file by its real name, by the link the
# build named, or, where /usr is merged, by its old name under /lib: every file is looked up
# under all of them, in one pass.
outside=$(grep -v -E "^($root|/tmp)/" "$used" | sort -u | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
real=$(echo "$outside" | xargs -r -d '\n' realpath -e)
# "name<TAB>alias" pairs: each file with every name it may be recorded under.
aliases=$(paste <(echo "$outside") <(echo "$real") \
  | awk -F'\t' '{ n[1] = $1; n[2] = $2
                  for (i = 1; i <= 2; i++) { print $1 "\t" n[i]; a = n[i]
                    if (sub(/^\/usr\/(lib|lib64|bin|sbin)\//, "", a)) { split(n[i], p, "/"); print $1 "\t/" p[3] "/" a } } }' \
  | sort -u)
files=$(echo "$outside")

# Who owns each file: the packages' file lists, read once (much faster than one dpkg -S a file).
owners=$(mktemp)
trap 'rm -f "$used" "$owners"' EXIT
echo "$aliases" | cut -f2 | sort -u > "$used"
grep -F -x -H -f "$used" /var/lib/dpkg/info/*.list 2> /dev/null \
  | sed -E 's#^/var/lib/dpkg/info/([^:]+)(:[a-z0-9]+)?\.list:#\1 #' > "$owners" || true

missing=$(awk '{print $1}' "$owners" | sort -u | comm -23 - <(echo "$closure"))
status=0
if [[ -n "$missing" ]]; then
  echo "The build uses files of packages that scripts/install-deps.sh does not bring in:"
  for p in $missing; do
    echo "  $p (add it to scripts/install-deps.sh): $(awk -v p="$p" '$1 == p {print $2}' "$owners" | head -3 | tr '\n' ' ')"
  done
  status=1
fi

# A file no package owns under any of its names came from outside Debian (a hand install,
# /usr/local): a fresh machine lacks it whatever the script says.
unowned=$(echo "$aliases" | awk -F'\t' 'NR == FNR { owned[$2] = 1; next }
                                        { seen[$1] = 1; if ($2 in owned) ok[$1] = 1 }
                                        END { for (f in seen) if (!(f in ok)) print f }' \
            <(awk '{print $1 "\t" $2}' "$owners") - | sort -u)
if [[ -n "$unowned" ]]; then
  echo "The build uses files that no Debian package owns (a fresh machine lacks them):"
  echo "$unowned" | head -10 | sed 's/^/  /'
  status=1
fi

if ((status == 0)); then
  echo "check-packages: every file the build used outside the project ($(echo "$files" | wc -l)) comes from a package install-deps.sh brings in"
fi
exit $status
