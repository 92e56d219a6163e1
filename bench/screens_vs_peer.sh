#!/usr/bin/env bash
# Every screen of the game beside the SDL2 peer program on one X display: for each
# screen, PAIRS runs of screen_bench and the peer alternating (game, peer, game, peer,
# ...), the same number of frames, and the medians of the per-pair ratios of CPU time per
# frame, wall time per frame and peak RSS. Quote ratios, not lone times: the machine is
# shared and noisy, and a pair shares its noise.
#
#   DISPLAY=:73 bash bench/screens_vs_peer.sh <screen_bench> <peer_sdl_bench> \
#       [pairs=5] [frames=1000] [hz=0] [screens="title picker play pause options name"]
set -euo pipefail

game=${1:?usage: screens_vs_peer.sh screen_bench peer [pairs] [frames] [hz] [screens]}
peer=${2:?usage: screens_vs_peer.sh screen_bench peer [pairs] [frames] [hz] [screens]}
pairs=${3:-5}
frames=${4:-1000}
hz=${5:-0}
screens=${6:-title picker play pause options name}
export ALSOFT_DRIVERS=null

# The value of key=... in a result line.
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$2"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load: $(uptime | sed 's/.*load average/load average/')"
printf '%-8s %11s %11s %9s %9s %9s %8s %9s %9s %8s\n' screen "game cpu us" "peer cpu us" "cpu ratio" \
  "wall rat." "calls" "game MiB" "peer MiB" "RSS rat." "pairs"
for screen in $screens; do
  cpu_ratios=() wall_ratios=() rss_ratios=() game_cpu=() peer_cpu=() calls=() game_rss=() peer_rss=()
  for ((i = 0; i < pairs; i++)); do
    a=$("$game" "$screen" "$frames" "$hz" 2>/dev/null | grep '^pellory ')
    b=$("$peer" "$frames" "$hz" 2>/dev/null | grep '^sdl2 ')
    ac=$(field cpu_us_per_frame "$a") aw=$(field wall_us_per_frame "$a") ar=$(field rss_kib "$a")
    bc=$(field cpu_us_per_frame "$b") bw=$(field wall_us_per_frame "$b") br=$(field rss_kib "$b")
    game_cpu+=("$ac") peer_cpu+=("$bc") game_rss+=("$ar") peer_rss+=("$br")
    calls+=("$(field draw_calls_per_frame "$a")")
    cpu_ratios+=("$(awk -v a="$ac" -v b="$bc" 'BEGIN { print a / b }')")
    wall_ratios+=("$(awk -v a="$aw" -v b="$bw" 'BEGIN { print a / b }')")
    rss_ratios+=("$(awk -v a="$ar" -v b="$br" 'BEGIN { print a / b }')")
  done
  printf '%-8s %11.0f %11.0f %9.2f %9.2f %9.2f %8.1f %9.1f %9.2f %8d\n' "$screen" \
    "$(printf '%s\n' "${game_cpu[@]}" | median)" "$(printf '%s\n' "${peer_cpu[@]}" | median)" \
    "$(printf '%s\n' "${cpu_ratios[@]}" | median)" "$(printf '%s\n' "${wall_ratios[@]}" | median)" \
    "$(printf '%s\n' "${calls[@]}" | median)" \
    "$(awk -v k="$(printf '%s\n' "${game_rss[@]}" | median)" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$(printf '%s\n' "${peer_rss[@]}" | median)" 'BEGIN { print k / 1024 }')" \
    "$(printf '%s\n' "${rss_ratios[@]}" | median)" "$pairs"
  echo "  cpu ratios: ${cpu_ratios[*]}"
done
echo "load: $(uptime | sed 's/.*load average/load average/')"
