# bash completion for tarnwick                                    -*- shell-script -*-
# Candidates come from `tarnwick __complete WORD...` (one a line): commands, options, the
# library's script names and ids after `run`, the running instance's run ids after `stop`, a
# script's parameter names after `run NAME --param`.

_tarnwick() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local quote=
    case $cur in
        \"*) quote=\" ;;
        \'*) quote=\' ;;
    esac
    # The word as meant, without the quote that was opened or the backslashes that escape.
    local word=${cur#"$quote"}
    if [[ -z $quote ]]; then
        word=$(printf '%s' "$word" | sed -e 's/\\\(.\)/\1/g')
    fi

    # "-Key value" settings before the command choose the data folder: they go before
    # __complete so that the same library is read.
    local -a launch=() words=()
    local i=1
    while (( i + 1 < COMP_CWORD )) && [[ ${COMP_WORDS[i]} == -[!-]* ]]; do
        launch+=("${COMP_WORDS[i]}" "${COMP_WORDS[i + 1]}")
        (( i += 2 ))
    done
    for (( ; i < COMP_CWORD; i++ )); do
        words+=("${COMP_WORDS[i]}")
    done
    words+=("$word")

    local -a candidates=()
    local line
    while IFS= read -r line; do
        candidates+=("$line")
    done < <("${COMP_WORDS[0]}" "${launch[@]}" __complete -- "${words[@]}" 2>/dev/null)

    COMPREPLY=()
    local candidate
    for candidate in "${candidates[@]}"; do
        if [[ -n $quote ]]; then
            # Inside an open quote the text goes in as it is; readline closes the quote.
            COMPREPLY+=("$candidate")
        else
            COMPREPLY+=("$(printf '%q' "$candidate")")
        fi
        # "--param NAME=": the value follows without a blank.
        if [[ $candidate == *= ]]; then
            compopt -o nospace 2>/dev/null
        fi
    done
}
complete -F _tarnwick tarnwick
