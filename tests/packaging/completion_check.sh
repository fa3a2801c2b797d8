#!/usr/bin/env bash
# The bash completion made from the programs: each line typed so far (the
# cursor at its end) and the words it must offer, in bash as an interactive
# user has it (bash-completion loaded).
#   completion_check.sh COMPLETION_SCRIPT
set -uo pipefail
script=$(realpath "$1")
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
  echo "bash-completion is not installed (scripts/setup.sh installs it)" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/granite.Int" "$work/granite.Korvale" "$work/notes.txt"
mkdir "$work/logs"

# LINE <TAB> the words offered, sorted and joined by spaces ("+WORDS": at
# least these, for lists that grow with the program).
cases=$(cat <<'TABLE'
korvale 	+export plot run settings
korvale ru	run
korvale --v	--version
korvale run --bo	--bounds-error
korvale run --bounds-error 	ask discard new-box
korvale run --set numEnv	numEnvelopeRuns=
korvale run --set doQuadrat=	NO YES
korvale run --set seed=	
korvale run --jobs 	
korvale run --log-dir 	logs
korvale run gran	granite.Int granite.Korvale
korvale run --quiet granite.Int no	notes.txt
korvale settings 	get list restore-defaults set
korvale settings get see	seed
korvale settings set verbose 	NO YES
korvale settings set seed 	
korvale export --format 	csv json tsv
korvale export --format json --o	--out
korvale run --jobs 4 gran	granite.Int granite.Korvale
korvale summary --o	--out
korvale summary gran	granite.Int granite.Korvale
korvale import --unit 	cm m mm um
korvale import --region 	box hull
korvale import --x 	
korvale-gui --ver	--version
korvale-gui gran	granite.Int granite.Korvale
TABLE
)

failures=0
while IFS=$'\t' read -r line expected; do
  got=$(cd "$work" && LINE="$line" bash --norc --noprofile -c '
    source '"$framework"'
    source '"$script"'
    compopt() { :; }  # outside a real completion it has nothing to set
    read -ra COMP_WORDS <<< "$LINE"
    [[ $LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$LINE
    COMP_POINT=${#LINE}
    case ${COMP_WORDS[0]} in
      korvale) _korvale ;;
      korvale-gui) _korvale_gui ;;
    esac
    printf "%s\n" "${COMPREPLY[@]}" | sed "/^$/d" | sort | tr "\n" " " | sed "s/ $//"' 2>&1)
  if [[ $expected == +* ]]; then
    missing=
    for word in ${expected#+}; do
      [[ " $got " == *" $word "* ]] || missing="$missing $word"
    done
    [ -z "$missing" ] && continue
  fi
  if [ "$got" != "$expected" ]; then
    echo "\"$line\": expected [$expected], got [$got]" >&2
    failures=$((failures + 1))
  fi
done <<< "$cases"
[ $failures -eq 0 ] && echo "completion: every case offers its words"
exit $((failures > 0))
