# bash completion for keyvale-cli
#
# The commands and options come from "keyvale-cli --help", so a new command
# completes as soon as the help lists it. Options that take a value are named
# in _keyvale_cli_value_options.

_keyvale_cli_value_options='--password-fd'

_keyvale_cli() {
    local cur prev help commands options word command=""
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

    # A value after an option that takes one: nothing sensible to offer.
    case " $_keyvale_cli_value_options " in
    *" $prev "*) return 0 ;;
    esac

    help=$("${COMP_WORDS[0]}" --help 2>/dev/null) || help=$(keyvale-cli --help 2>/dev/null) || help=""
    # "Commands:" lists one command per line, indented, up to the next blank line.
    commands=$(printf '%s\n' "$help" |
        sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\)  .*/\1/p')
    options=$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)

    # The command is the first word that is neither an option nor an option's value.
    local i=1
    while ((i < COMP_CWORD)); do
        word=${COMP_WORDS[i]}
        case " $_keyvale_cli_value_options " in
        *" $word "*) ((i += 2)); continue ;;
        esac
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
