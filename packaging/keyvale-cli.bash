# bash completion for keyvale-cli
#
# Commands and options come from "keyvale-cli --help": a command completes as
# soon as the help lists it under "Commands:", an option as soon as the help
# names it, and an option written there with a value ("--password-fd N")
# takes the next word as that value: a file name when the value is FILE.

_keyvale_cli() {
    local cur prev help commands options values value_options file_options word command="" i=1
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

    help=$("${COMP_WORDS[0]}" --help 2>/dev/null) || help=$(keyvale-cli --help 2>/dev/null) || help=""
    commands=$(printf '%s\n' "$help" |
        sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\)  .*/\1/p')
    options=$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
    values=$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z0-9-]* [A-Z][A-Z]*\b' | sort -u)
    value_options=" $(printf '%s\n' "$values" | cut -d' ' -f1 | tr '\n' ' ') "
    file_options=" $(printf '%s\n' "$values" | sed -n 's/ FILE$//p' | tr '\n' ' ') "

    # A value after an option that takes one: a file name, or nothing sensible to offer.
    if [[ -n $prev && $value_options == *" $prev "* ]]; then
        [[ $file_options == *" $prev "* ]] && _keyvale_cli_files
        return 0
    fi

    # The command is the first word that is neither an option nor an option's value.
    while ((i < COMP_CWORD)); do
        word=${COMP_WORDS[i]}
        if [[ $value_options == *" $word "* ]]; then
            ((i += 2))
            continue
        fi
        if [[ $word != -* ]]; then
            command=$word
            break
        fi
        ((i++))
    done

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    else
        _keyvale_cli_files
    fi
    return 0
}

_keyvale_cli_files() {
    if declare -F _filedir >/dev/null; then
        _filedir
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
complete -F _keyvale_cli keyvale-cli
