# bash completion for morvalin-cli

_morvalin_cli_ports()
{
    local dir=${XDG_CONFIG_HOME:-$HOME/.config}/morvalin/ports link
    for link in "$dir"/COM*; do
        [[ -L $link ]] && printf '%s\n' "${link##*/}"
    done
    printf '%s\n' /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/* 2>/dev/null | grep -v '\*$'
}

# The turnstile names of the site file given with --site, one a line.
_morvalin_cli_turnstiles()
{
    local site=$1 line
    [[ -r $site ]] || return
    while IFS= read -r line; do
        line=${line%$'\r'}
        [[ $line =~ ^[[:space:]]*\[(.*)\][[:space:]]*$ ]] || continue
        line=${BASH_REMATCH[1]}
        line=${line#"${line%%[![:space:]]*}"}
        printf '%s\n' "${line%"${line##*[![:space:]]}"}"
    done <"$site"
}

_morvalin_cli()
{
    local cur prev words cword
    _init_completion || return

    local command= word site=
    for word in "${words[@]:1:cword-1}"; do
        case $word in
            read|write|verify|save-eeprom|load-eeprom|angle|ports|check|apply|report|turnstiles|teach|test-cycle|restore)
                command=$word; break ;;
        esac
    done
    [[ " ${words[*]:1:cword-1} " == *" --site "* ]] && site=yes

    case $prev in
        --port)
            COMPREPLY=($(compgen -W "$(_morvalin_cli_ports)" -- "$cur"))
            return ;;
        --baud)
            COMPREPLY=($(compgen -W "1200 2400 4800 9600 19200 38400 57600 115200" -- "$cur"))
            return ;;
        --trace)
            _filedir
            return ;;
        --site)
            _filedir mvsite
            return ;;
        --only)
            local site= i
            for ((i = 1; i < cword; i++)); do
                [[ ${words[i]} == --site ]] && site=${words[i + 1]}
            done
            local IFS=$'\n' name
            COMPREPLY=()
            # Names hold blanks: each goes in quoted as the shell must read it.
            for name in $(compgen -W "$(_morvalin_cli_turnstiles "${site/#\~/$HOME}")" -- "$cur"); do
                COMPREPLY+=("$(printf '%q' "$name")")
            done
            return ;;
        -o)
            case $command in
                report) _filedir '@(pdf|html|htm|csv)' ;;
                *) _filedir ;;
            esac
            return ;;
        --report)
            _filedir '@(pdf|html|htm|csv)'
            return ;;
        --interval)
            COMPREPLY=($(compgen -W "50 100 200 500 1000" -- "$cur"))
            return ;;
        --passes)
            COMPREPLY=($(compgen -W "2 4 10" -- "$cur"))
            return ;;
        --period)
            COMPREPLY=($(compgen -W "5 10 15" -- "$cur"))
            return ;;
        teach)
            COMPREPLY=($(compgen -W "00 01 02 03 04 05 06 07 08 12 14 15" -- "$cur"))
            return ;;
        --lang)
            COMPREPLY=($(compgen -W "ru en" -- "$cur"))
            return ;;
    esac


    local global="--port --baud --gate --site --only --json --trace --lang --help --version"
    local commands="read write verify save-eeprom load-eeprom angle ports teach test-cycle restore"
    if [[ $site ]]; then
        global="--only --json --trace --lang --help --version"
        commands="read write verify save-eeprom load-eeprom angle check apply report turnstiles teach test-cycle restore"
    fi
    case $command in
        '')
            COMPREPLY=($(compgen -W "$global $commands" -- "$cur")) ;;
        apply)
            COMPREPLY=($(compgen -W "--save --dry-run --force --report $global" -- "$cur")) ;;
        report)
            COMPREPLY=($(compgen -W "-o $global" -- "$cur")) ;;
        read)
            COMPREPLY=($(compgen -W "-o $global" -- "$cur")) ;;
        write|verify)
            if [[ $cur == -* ]]; then
                local own=""
                [[ $command == write ]] && own="--verify --save --force"
                COMPREPLY=($(compgen -W "$own $global" -- "$cur"))
            else
                _filedir mvp
            fi ;;
        angle)
            COMPREPLY=($(compgen -W "--watch --interval $global" -- "$cur")) ;;
        teach)
            COMPREPLY=($(compgen -W "--yes --force $global" -- "$cur")) ;;
        test-cycle)
            COMPREPLY=($(compgen -W "--passes --period $global" -- "$cur")) ;;
        restore)
            COMPREPLY=($(compgen -W "--yes $global" -- "$cur")) ;;
        *)
            COMPREPLY=($(compgen -W "$global" -- "$cur")) ;;
    esac
}
complete -F _morvalin_cli morvalin-cli
