# Shell helpers of the benchmarks that time whole processes (sourced; $WORK names their scratch
# folder).
# run NAME COMMAND...: runs the command once; appends "wall cpu kib" to $WORK/NAME.
run() {
  local name=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" "$@" >/dev/null
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$WORK/time" >>"$WORK/$name"
}
# median NAME COLUMN: the median of a column of $WORK/NAME.
median() {
  awk -v c="$2" '{ print $c }' "$WORK/$1" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
