#!/bin/sh
# write-map-file.sh PROGRAM - writes PROGRAM.map beside the program: its code symbols in
# the linker map form the crash reporter reads, one per line as " 0001:OOOOOOOO       name f"
# (section 1 is the program's image, the offset counts from its load base, the name is
# the linker's, demangled when a report is made).
set -e
program=$1
{
    echo " Address         Publics by Value              Rva+Base     Lib:Object"
    echo
    nm -n --defined-only "$program" | awk '
        NF == 3 && $2 ~ /^[tTwW]$/ && length($1) == 16 && substr($1, 1, 8) == "00000000" {
            printf " 0001:%s       %s f\n", toupper(substr($1, 9)), $3
        }'
} > "$program.map.tmp"
mv "$program.map.tmp" "$program.map"
