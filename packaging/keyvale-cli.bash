# bash completion for keyvale-cli
#
# Commands and options come from "keyvale-cli --help": a command completes as
# soon as the help lists it under "Commands:", an option as soon as the help
# names it, and an option written there with a value ("--password-fd N")
# takes the next word as that value.

_keyvale_cli() {
    local cur prev help commands options value_options word command="" i=1
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

    help=$("${COMP_WORDS[0]}" --help 2>/dev/null) || help=$(keyvale-cli --help 2>/dev/null) || help=""
    commands=$(printf '%s\n' "$help" |
        sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\)  .*/\1/p')
    options=$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
    value_options=" $(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z0-9-]* [A-Z][A-Z]*\b' |
        cut -d' ' -f1 | sort -u | tr '\n' ' ') "

    # A value after an option that takes one: nothing sensible to offer.
    [[ -n $prev && $value_options == *" $prev "* ]] && return 0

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
    elif declare -F _filedir >/dev/null; then
        _filedir
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}
complete -F _keyvale_cli keyvale-cli
