#!/usr/bin/env bash
# The kill -9 check of our own store files: ROUNDS times, storechurn saves every store in a
# loop and is killed with SIGKILL after a random 0-299 ms (at start-up, inside a write, an fsync
# or a rename); then every store file must be valid JSON, or absent when no round ever saved it,
# and hold at least the generation last reported saved (at most the one being saved then). One
# home serves every round, so each round replaces the files the round before left.
#   scripts/store-kill-loop.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-200}
churn="$build/tests/tools/storechurn"
[[ -x "$churn" ]] || { echo "no $churn: build the tests first" >&2; exit 2; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
stores=(pins names hidden highlights sessions settings)
declare -A file=(
  [pins]="$home/.local/share/Purrlot/pins.json"
  [names]="$home/.local/share/Purrlot/names.json"
  [hidden]="$home/.local/share/Purrlot/hidden.json"
  [highlights]="$home/.local/share/Purrlot/highlights.json"
  [sessions]="$home/.local/share/Purrlot/sessions.json"
  [settings]="$home/.config/Purrlot/settings.json"
)
declare -A held # what each store held after the last round: a generation, or absent
for store in "${stores[@]}"; do held[$store]=absent; done

failures=0
saves=0
torn=0 # rounds killed inside a write, seen by the temporary file it left
fail() {
  echo "round $round: $*" >&2
  failures=$((failures + 1))
}

for ((round = 1; round <= rounds; round++)); do
  first=$((round * 1000000))
  "$churn" save "$home" "$first" > "$home/said" 2> /dev/null &
  pid=$!
  sleep "$(printf '0.%03d' $((RANDOM % 300)))"
  kill -9 "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true

  # What the killed run said it had saved, per store: the last complete line.
  declare -A said=()
  while read -r store generation; do
    [[ -n "${generation:-}" && "$generation" =~ ^[0-9]+$ ]] && said[$store]=$generation
    [[ "${generation:-}" == failed ]] && fail "$store: a save failed"
  done < "$home/said"
  saves=$((saves + $(grep -c '' "$home/said" || true)))

  for store in "${stores[@]}"; do
    path=${file[$store]}
    if [[ -e "$path" ]] && ! jq -e -s "length == 1" "$path" > /dev/null 2>&1; then
      fail "$store: $path is not one valid JSON value"
    fi
  done
  if compgen -G "$home/.config/Purrlot/settings.json.bad*" > /dev/null; then
    fail "settings: a copy was moved aside as bad"
  fi
  # A kill inside a write leaves its temporary file behind; nothing removes it.
  leftovers=$(find "$home" -name '.*.json.*' | wc -l)
  if ((leftovers > ${left:-0})); then
    torn=$((torn + 1))
  fi
  left=$leftovers

  while read -r store state; do
    before=${held[$store]}
    floor=${said[$store]:-$before}
    if [[ "$state" == unreadable ]]; then
      fail "$store: the file is there but holds no generation"
    elif [[ "$state" == absent ]]; then
      [[ "$floor" == absent ]] || fail "$store: gone, after $floor was saved"
    elif [[ "$floor" != absent && "$state" -lt "$floor" ]]; then
      fail "$store: holds $state, after $floor was saved"
    elif [[ "$state" != "$before" && "$state" -gt $((${said[$store]:-$first} + 1)) ]]; then
      fail "$store: holds $state, which no save was making"
    fi
    held[$store]=$state
  done < <("$churn" check "$home")
  unset said
done

echo "store kill loop: $rounds rounds, $saves saves reported, $torn rounds killed inside a write" \
  "($left temporary files left behind), $failures failures"
[[ $failures -eq 0 ]]
