#!/bin/bash
# Runs the bash completion of formproject on command lines typed in a
# scratch directory and compares what it offers with what it should offer.
# usage: check-completion.sh COMPLETION_FILE FORMPROJECT_PROGRAM
set -u
completion=$1
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
if [ ! -r /usr/share/bash-completion/bash_completion ]; then
    echo "check-completion: bash-completion is not installed" >&2
    exit 1
fi
. /usr/share/bash-completion/bash_completion
. "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch tools.pro main.ui orders.cpp notes.txt
mkdir sub bin
# The completion asks the program the user typed for the project's names.
ln -s "$program" bin/formproject
PATH=$work/bin:$PATH
printf 'FORMS = main.ui "my form.ui"\nSOURCES += orders.cpp\n' >shop.pro
formproject add-connection shop.pro shopdb --driver QSQLITE --database shop.sqlite >/dev/null &&
    formproject add-connection shop.pro '(default)' --driver QSQLITE >/dev/null ||
    exit 1

# The words offered for LINE (the cursor at its end), sorted, on one line.
offered() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    case $line in *" ") COMP_WORDS+=("") ;; esac
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _formproject formproject "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
expect() {
    local line=$1 wanted=$2 got
    got=$(offered "$line")
    if [ "$got" != "$wanted" ]; then
        printf 'for "%s"\n  offered: %s\n  wanted:  %s\n' "$line" "$got" "$wanted" >&2
        failures=$((failures + 1))
    fi
}

expect "formproject " "add-connection add-form add-image add-source catalog check help new remove-connection remove-form remove-image remove-source resave set show"
expect "formproject help rem" "remove-connection remove-form remove-image remove-source"
expect "formproject re" "remove-connection remove-form remove-image remove-source resave"
expect "formproject --" "--custom-keys --help --language --version"
expect "formproject --language C++ add-f" "add-form"
expect "formproject show " "bin shop.pro sub tools.pro"
expect "formproject show s" "shop.pro sub"
expect "formproject show shop.pro --" "--custom-keys --help --json --language"
expect "formproject new x.pro --template " "app lib subdirs"
expect "formproject add-form shop.pro " "bin main.ui sub"
# The remove commands offer what the project lists, not what is on disk,
# each name as the model reads it.
expect "formproject remove-form shop.pro " "main.ui my\\ form.ui"
expect "formproject remove-source shop.pro " "orders.cpp"
expect "formproject remove-connection shop.pro " "\\(default\\) shopdb"
expect "formproject catalog shop.pro s" "shopdb"
expect "formproject remove-image shop.pro " ""
expect "formproject set shop.pro LIBS --" "--add --custom-keys --dry-run --help --language --remove --scope"
expect "formproject add-source shop.pro o" "orders.cpp"
expect "formproject set shop.pro " "CONFIG DBFILE DEFINES INCLUDEPATH LANGUAGE LIBS TEMPLATE"
expect "formproject set shop.pro LIBS -lm --scope " "\\(all\\) all mac unix win32"
expect "formproject set shop.pro LIBS -lm --scope u" "unix"
expect "formproject add-connection shop.pro db --driver QS" "QSQLITE"
expect "formproject add-connection shop.pro db --" "--custom-keys --database --driver --dry-run --help --host --language --port --user"
expect "formproject add-connection shop.pro db --database n" "notes.txt"
# After "--" a word that starts with dashes is an argument, not an option.
expect "formproject add-source shop.pro -- --" ""

if [ "$failures" -ne 0 ]; then
    echo "check-completion: $failures command lines completed wrongly" >&2
    exit 1
fi
echo "formproject: the bash completion offers what it should"
