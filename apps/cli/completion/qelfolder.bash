# Bash completion of qelfolder: commands, their options, and folder directories or files where a
# command takes a path. Installed as share/bash-completion/completions/qelfolder.

_qelfolder() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="help create info list rename password exercice copy move delete backup need-backup restore maintenance-password sample recover"
    local global="-h --help --version -q --quiet -v --verbose --json --progress --app --ext --app-name --lang"

    # The command: the first word that is not a global option or its value.
    local i command="" positional=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --app | --ext | --app-name | --lang) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                else
                    ((positional++))
                fi
                ;;
        esac
    done

    case $prev in
        --lang)
            COMPREPLY=($(compgen -W "fr de" -- "$cur"))
            return
            ;;
        --app | --ext | --app-name | --company | --country | --version | --exercices | --exercice | --days | \
            --to-app | --to-ext | --to-name)
            return
            ;;
        --in | --demo-dir)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$global" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local options common="-h --help -q --quiet -v --verbose --json --progress"
    case $command in
        create) options="--company --country --version --exercices --password --demo --private" ;;
        list) options="--valid --demo --no-demo --recent --not-recent --password --no-password --in" ;;
        copy | move) options="--overwrite --to-app --to-ext --to-name" ;;
        delete) options="--exercices --yes" ;;
        backup) options="--exercice --no-date" ;;
        need-backup) options="--days" ;;
        restore) options="--overwrite" ;;
        maintenance-password) options="--clear --system" ;;
        sample) options="--demo-dir" ;;
        help)
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options $common" -- "$cur"))
        return
    fi

    case $command:$positional in
        password:1) COMPREPLY=($(compgen -W "set clear check" -- "$cur")) ;;
        maintenance-password:0) COMPREPLY=($(compgen -W "LostFolderPassword ResetFolderPassword" -- "$cur")) ;;
        restore:0) COMPREPLY=($(compgen -f -X '!*.zip' -- "$cur") $(compgen -d -- "$cur")) ;;
        backup:1) COMPREPLY=($(compgen -f -- "$cur")) ;;
        rename:1 | exercice:1 | exercice:2 | list:*) ;;
        *) COMPREPLY=($(compgen -d -- "$cur")) ;; # folder directories
    esac
}
complete -o filenames -F _qelfolder qelfolder
