#!/usr/bin/env bash
# velmora-cli --help and its man page name the same commands and the same options.
#   cli_help_matches_man.sh VELMORA_CLI MAN_PAGE
set -euo pipefail
cli=$1 page=$2

help=$("$cli" --help)
manual=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null)

# Help: each command line's first word; every option token anywhere.
help_commands=$(sed -n '/^commands:/,/^$/p' <<<"$help" | awk 'NR > 1 && NF { print $1 }' | sort -u)
help_options=$(grep -oE '(^|[][ |,])--?[A-Za-z][A-Za-z-]*' <<<"$help" | grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort -u)

# Man page: the headings of the COMMANDS and OPTIONS sections (7 blanks of indent).
section() { awk -v want="$1" '/^[A-Z]/ { on = ($0 == want); next } on' <<<"$manual"; }
man_commands=$(section COMMANDS | grep -E '^       [a-z]' | awk '{ print $1 }' | sort -u)
man_options=$(section OPTIONS | grep -E '^       -' | grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort -u)

status=0
compare() {
  local what=$1 from_help=$2 from_man=$3
  if [ -z "$from_help" ] || [ -z "$from_man" ]; then
    echo "no $what found (help: '${from_help}', man page: '${from_man}')"; status=1; return
  fi
  if ! diff <(echo "$from_help") <(echo "$from_man") >/dev/null; then
    echo "$what differ (< --help, > man page):"
    diff <(echo "$from_help") <(echo "$from_man") | grep '^[<>]' || true
    status=1
  fi
}
compare commands "$help_commands" "$man_commands"
compare options "$help_options" "$man_options"
[ $status -eq 0 ] && echo "velmora-cli --help and $(basename "$page") list the same commands and options"
exit $status
