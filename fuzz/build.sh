#!/bin/sh
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/ (or the directory given as the first argument).
# Run: build-fuzz/convert_field_fuzzer -max_len=300 fuzz/corpus/convert_field
#      build-fuzz/key_editor_fuzz -max_len=2048 fuzz/corpus/key_editor (copy the corpus first
#      to keep the seeds as they are)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
mkdir -p "$out"
flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all"
clang++ $flags -Wall -Wextra -Werror -I"$root/src" \
  "$here/convert_field_fuzzer.cpp" \
  "$root/src/console_in/numeric_conversion.cpp" \
  "$root/src/console_in/convert_field.cpp" \
  "$root/src/console_out/extended.cpp" \
  "$root/src/console_out/power_of_ten.cpp" \
  -o "$out/convert_field_fuzzer"
echo "$out/convert_field_fuzzer"
# The keys and the editor run on the whole library: decoder, editor, screen driver, output.
clang++ $flags -Wall -Wextra -Werror -I"$root/src" \
  "$here/key_editor_fuzz.cpp" \
  $(ls "$root"/src/*/*.cpp | grep -v '/program/main.cpp$') \
  -o "$out/key_editor_fuzz"
echo "$out/key_editor_fuzz"
