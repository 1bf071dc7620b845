# bash completion of lastuser-setup: its options, the field names after --get
# and --set (asked of the program itself), the values of --charset and
# --colours, directories after -C and --dir, files after --set-from.
# Needs bash alone, not the bash-completion package.

_lastuser_setup() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    local -i word=COMP_CWORD
    # bash splits "--dir=x" at "=" (COMP_WORDBREAKS): the option stands before the "=".
    if [[ $cur == "=" ]]; then
        cur=
        prev=${COMP_WORDS[word-1]}
    elif (( word > 1 )) && [[ ${COMP_WORDS[word-1]} == "=" ]]; then
        prev=${COMP_WORDS[word-2]}
    elif [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    elif (( word > 0 )); then
        prev=${COMP_WORDS[word-1]}
    fi

    local program=${COMP_WORDS[0]}
    [[ -x $program ]] || program=lastuser-setup
    local line names=()
    COMPREPLY=()
    case $prev in
        -C | --dir)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return 0
            ;;
        --set-from)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
            return 0
            ;;
        --charset)
            mapfile -t COMPREPLY < <(compgen -W "cp437 utf-8 ascii" -- "$cur")
            return 0
            ;;
        --colours | --colors)
            mapfile -t COMPREPLY < <(compgen -W "direct 256 16 8" -- "$cur")
            return 0
            ;;
        --get | --set)
            while IFS= read -r line; do
                if [[ $line == *" (read-only)" ]]; then
                    [[ $prev == --get ]] && names+=("${line% (read-only)}")
                else
                    names+=("$line")
                fi
            done < <("$program" --list-names 2>/dev/null)
            mapfile -t COMPREPLY < <(compgen -W "${names[*]}" -- "$cur")
            # NAME=VALUE: the value follows the name at once.
            if [[ $prev == --set ]]; then
                COMPREPLY=("${COMPREPLY[@]/%/=}")
                compopt -o nospace 2>/dev/null
            fi
            return 0
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-C --dir --charset --colours --colors --check-terminal --show --json
            --get --set --set-from -h --help -V --version" -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -W "qzt /debug" -- "$cur")
    fi
    return 0
}
complete -F _lastuser_setup lastuser-setup
