#!/usr/bin/env bash
# The layer check: fails when an `#include "X/..."` under src/ reaches up the
# layer order, or when a Qt-free folder includes a Qt header (<Q...>). Prints
# every offending line.
#
#   core < imagefiles < dicom < imageproc < view < ui < app; cli beside view.
#   browser (thumbnail loading, above imagefiles; shrinks with the resampler
#   of imageproc), acquire (scanners) and print
#   (placement) are Qt-free subsystems that cli, ui and app may use.
#   core/gui, imagefiles/gui and dicom/gui are Qt layers just above their own
#   folder and below view. The view includes nothing of imagefiles: it shows
#   pictures and does not read or write them.
#
# Usage: layers.sh [SRC_DIR]   (default: the src/ beside this script's folder)
set -euo pipefail
src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}

# What each layer may include (itself included).
allowed() {
    case $1 in
    core) echo "core" ;;
    imagefiles) echo "core imagefiles" ;;
    dicom) echo "core imagefiles dicom" ;;
    imageproc) echo "core imagefiles dicom imageproc" ;;
    browser) echo "core imagefiles imageproc browser" ;;
    acquire) echo "core acquire" ;;
    print) echo "core print" ;;
    cli) echo "core imagefiles dicom imageproc browser acquire print cli" ;;
    core/gui) echo "core core/gui" ;;
    imagefiles/gui) echo "core core/gui imagefiles imagefiles/gui" ;;
    dicom/gui) echo "core core/gui imagefiles dicom imagefiles/gui dicom/gui" ;;
    view) echo "core core/gui imageproc view" ;;
    ui) echo "core core/gui imagefiles dicom imageproc browser acquire print imagefiles/gui dicom/gui view ui" ;;
    app) echo "core core/gui imagefiles dicom imageproc browser acquire print imagefiles/gui dicom/gui view ui app" ;;
    *) return 1 ;;
    esac
}

# Folders that must not see Qt.
qt_free() {
    case $1 in
    core | imagefiles | dicom | imageproc | browser | acquire | print | cli) return 0 ;;
    *) return 1 ;;
    esac
}

# The layer of a path relative to src/ ("imagefiles/gui/X.h" -> imagefiles/gui).
layer_of() {
    local first=${1%%/*} rest=${1#*/}
    if [[ $rest == gui/* && ($first == core || $first == imagefiles || $first == dicom) ]]; then
        echo "$first/gui"
    else
        echo "$first"
    fi
}

[[ -d $src ]] || { echo "layers.sh: no source folder $src" >&2; exit 2; }
cd "$src"

bad=0
files=0
while IFS= read -r -d '' file; do
    file=${file#./}
    files=$((files + 1))
    if [[ $file != */* ]]; then
        echo "src/$file: a file outside every layer"
        bad=$((bad + 1))
        continue
    fi
    layer=$(layer_of "$file")
    if ! may=$(allowed "$layer"); then
        echo "src/$file: folder '$layer' is not in the layer table of tests/layers.sh"
        bad=$((bad + 1))
        continue
    fi
    while IFS= read -r hit; do
        line=${hit%%:*}
        text=${hit#*:}
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            target=${BASH_REMATCH[1]}
            if [[ $target == ../* || $target == */../* ]]; then
                echo "src/$file:$line: $text    <- includes are written from src/, not relative"
                bad=$((bad + 1))
                continue
            fi
            [[ $target == */* ]] || continue  # a file beside this one
            to=$(layer_of "$target")
            allowed "$to" >/dev/null || continue  # not one of our folders
            if [[ " $may " != *" $to "* ]]; then
                echo "src/$file:$line: $text    <- $layer may include only: $may"
                bad=$((bad + 1))
            fi
        elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<Q ]] && qt_free "$layer"; then
            echo "src/$file:$line: $text    <- $layer is Qt-free"
            bad=$((bad + 1))
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.inc' \) -print0 | sort -z)

if ((files == 0)); then
    echo "layers.sh: no source files under $src" >&2
    exit 2
fi
if ((bad > 0)); then
    echo "$bad include(s) break the layer order ($files files checked)"
    exit 1
fi
echo "layer order kept: $files files checked"
