# bash completion for tva: commands, each command's options, archive names (*.tva and
# folders) where an archive is expected, folders after -o, files where files are added.
# Stands on its own; bash-completion loads it on the first "tva <Tab>".

# The words after "-o", "--set" and the like are values, not operands.
_tva_takes_value() {
    case $1 in
    --password-file | --comment | --chunk-size | -o | --output | --set) return 0 ;;
    esac
    return 1
}

# Files with a name ending in .tva, and folders to look into.
_tva_archives() {
    local IFS=$'\n' name
    for name in $(compgen -d -- "$1"); do
        COMPREPLY+=("$name/")
    done
    for name in $(compgen -f -X '!*.[tT][vV][aA]' -- "$1"); do
        [[ -d $name ]] || COMPREPLY+=("$name")
    done
}

_tva_folders() {
    local IFS=$'\n' name
    for name in $(compgen -d -- "$1"); do
        COMPREPLY+=("$name/")
    done
}

_tva_files() {
    local IFS=$'\n' name
    for name in $(compgen -f -- "$1"); do
        if [[ -d $name ]]; then COMPREPLY+=("$name/"); else COMPREPLY+=("$name"); fi
    done
}

_tva() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    compopt -o filenames -o nospace 2>/dev/null

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "create list add extract delete comment test help --help --version" -- "$cur"))
        compopt +o nospace 2>/dev/null
        return 0
    fi

    local command=${COMP_WORDS[1]}
    local options="--password-file --help"
    case $command in
    create) options+=" --comment --chunk-size" ;;
    list) options+=" --tsv" ;;
    add) options+=" --replace --recursive" ;;
    extract) options+=" --overwrite -o --output" ;;
    delete | test) ;;
    comment) options+=" --set" ;;
    *) return 0 ;;
    esac

    case $prev in
    --password-file) _tva_files "$cur"; return 0 ;;
    -o | --output) _tva_folders "$cur"; return 0 ;;
    --comment | --chunk-size | --set) return 0 ;;
    esac
    case $cur in
    --password-file=*) cur=${cur#*=}; _tva_files "$cur"; return 0 ;;
    --output=*) cur=${cur#*=}; _tva_folders "$cur"; return 0 ;;
    esac

    # Which operand is being typed: the first is the archive.
    local i word operands=0 ended=0
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((ended)) || [[ $word != -?* ]]; then
            ((operands++))
        elif [[ $word == -- ]]; then
            ended=1
        elif _tva_takes_value "$word"; then
            ((i++))
        fi
    done

    if ((!ended)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        compopt +o nospace 2>/dev/null
        return 0
    fi
    if ((operands == 0)); then
        _tva_archives "$cur"
    elif [[ $command == add ]]; then
        _tva_files "$cur"
    fi
    # Entries live inside the archive, which cannot be read without its password.
    return 0
}

complete -F _tva tva
