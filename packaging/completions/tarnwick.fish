# fish completion for tarnwick: candidates from `tarnwick __complete WORD...`, one a line.
function __tarnwick_complete
    set -l words (commandline -opc)
    set -e words[1]
    tarnwick __complete -- $words (commandline -ct) 2>/dev/null
end

complete -c tarnwick -f -a '(__tarnwick_complete)'
