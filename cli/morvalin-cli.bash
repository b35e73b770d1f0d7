# bash completion for morvalin-cli

_morvalin_cli_ports()
{
    local dir=${XDG_CONFIG_HOME:-$HOME/.config}/morvalin/ports link
    for link in "$dir"/COM*; do
        [[ -L $link ]] && printf '%s\n' "${link##*/}"
    done
    printf '%s\n' /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/* 2>/dev/null | grep -v '\*$'
}

_morvalin_cli()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        --port)
            COMPREPLY=($(compgen -W "$(_morvalin_cli_ports)" -- "$cur"))
            return ;;
        --baud)
            COMPREPLY=($(compgen -W "1200 2400 4800 9600 19200 38400 57600 115200" -- "$cur"))
            return ;;
        --trace|-o)
            _filedir
            return ;;
        --interval)
            COMPREPLY=($(compgen -W "50 100 200 500 1000" -- "$cur"))
            return ;;
    esac

    local command= word
    for word in "${words[@]:1:cword-1}"; do
        case $word in
            read|write|verify|save-eeprom|load-eeprom|angle|ports) command=$word; break ;;
        esac
    done

    local global="--port --baud --gate --json --trace --help --version"
    case $command in
        '')
            COMPREPLY=($(compgen -W "$global read write verify save-eeprom load-eeprom angle ports" -- "$cur")) ;;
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
        *)
            COMPREPLY=($(compgen -W "$global" -- "$cur")) ;;
    esac
}
complete -F _morvalin_cli morvalin-cli
