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
# Ends a row of figures: with BASELINE, the medians of the runs named base (wall, processor, peak)
# and the baseline's wall time against the floor's.
end_row() {
  if [ -n "${BASELINE:-}" ]; then
    awk -v bs="$(median base 1)" -v fs="$(median floor 1)" -v bc="$(median base 2)" -v bk="$(median base 3)" 'BEGIN {
      fs1 = fs > 0 ? fs : 0.005
      printf " | %7.3f %7.3f %8.1f %6.2fx\n", bs, bc, bk / 1024, bs / fs1 }'
  else
    echo
  fi
}
