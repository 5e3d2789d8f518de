#!/usr/bin/env bash
# The panel's start on 10 000 companies and 100 000 periods, side by side with
# the two queries of that start run alone through `kavro-jet sql`.
# Prints both times, their ratio (target: at most 2) and the panel's peak
# resident size (target: under 100 MB). BUILD_DIR is set by scripts/bench.sh.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
bench="$BUILD_DIR/bench/app/bench_panel"
jettool="$BUILD_DIR/tools/kavro-jet/kavro-jet"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bench" make "$work"

best_show=""
for _ in 1 2 3; do
  out=$("$bench" show "$work")
  ms=$(sed -n 's/^show_ms //p' <<<"$out")
  login=$(sed -n 's/^login_check_ms //p' <<<"$out")
  rss=$(sed -n 's/^peak_rss_mb //p' <<<"$out")
  if [ -z "$best_show" ] || awk "BEGIN{exit !($ms < $best_show)}"; then best_show=$ms; best_login=$login; fi
done

companies="Select SirketID,SirketAdi,Varsayilan FROM fr_SirketKarti Where Silindi=False"
periods="Select DonemID,BagliSirketID,Varsayilan,DonemKodu FROM fr_SirketDonem Where Silindi=False and BagliSirketID=5000"
best_sql=""
for _ in 1 2 3; do
  start=${EPOCHREALTIME//[.,]/}
  "$jettool" sql "$work/Veri/kavroData.fdb" "$companies" --password bench-data >/dev/null
  "$jettool" sql "$work/Veri/kavroData.fdb" "$periods" --password bench-data >/dev/null
  ms=$(( (${EPOCHREALTIME//[.,]/} - start) / 1000 ))
  if [ -z "$best_sql" ] || [ "$ms" -lt "$best_sql" ]; then best_sql=$ms; fi
done

echo "panel show sequence to filled grid: ${best_show} ms (best of 3), of which ${best_login} ms checking the password hash"
echo "the two queries through kavro-jet sql: ${best_sql} ms (best of 3)"
awk "BEGIN{d = ($best_sql > 0 ? $best_sql : 1); printf \"ratio panel/sql: %.2f with the password check, %.2f without (target <= 2)\n\", $best_show / d, ($best_show - $best_login) / d}"
echo "panel peak resident size: ${rss} MB (target < 100)"
