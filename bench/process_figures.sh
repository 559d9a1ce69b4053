# Shell helpers of the benchmarks that time whole processes (sourced; $WORK names their scratch
# folder).
# run NAME COMMAND...: runs the command once; appends "wall cpu kib" to $WORK/NAME (the times in
# seconds to the microsecond: /usr/bin/time's hundredths hid a floor of 0.02 s).
PROCESS_TIME=${PROCESS_TIME:-$(dirname "${BASH_SOURCE[0]}")/process_time.py}
run() {
  local name=$1; shift
  "${PYTHON:-/usr/bin/python3}" "$PROCESS_TIME" "$@" >>"$WORK/$name"
}
# median NAME COLUMN: the median of a column of $WORK/NAME.
median() {
  awk -v c="$2" '{ print $c }' "$WORK/$1" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# median_ratio NUM DEN COLUMN: the median over the rounds of a column of $WORK/NUM divided by the same
# column of $WORK/DEN, row by row (the programs took turns, so a row is one round of each).
median_ratio() {
  paste -d' ' "$WORK/$1" "$WORK/$2" | awk -v c="$3" '{ n = NF / 2; print ($(c + n) > 0 ? $c / $(c + n) : 0) }' |
    sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Ends a row of figures: with BASELINE, the medians of the runs named base (wall, processor, peak)
# and the median of the rounds' baseline wall time against the floor's.
end_row() {
  if [ -n "${BASELINE:-}" ]; then
    awk -v bs="$(median base 1)" -v bc="$(median base 2)" -v bk="$(median base 3)" \
        -v br="$(median_ratio base floor 1)" 'BEGIN {
      printf " | %7.3f %7.3f %8.1f %6.2fx\n", bs, bc, bk / 1024, br }'
  else
    echo
  fi
}
