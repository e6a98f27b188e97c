# Sourced by the giant-reel benchmarks: the 8192 x 8192 reel they open, made once and kept in
# their work folder. Needs $cli (bench_export_cli), $movie_seconds and $fps.

# make_giant_reel <reel folder> <x264 options...>: a green picture with a white box sliding
# across it, coded with the options given, then a reel made around it.
make_giant_reel() {
  local giant="$1"
  shift
  [[ -f "$giant/project.json" ]] && return 0
  mkdir -p "$giant"
  echo "making a ${movie_seconds} s 8192x8192 ${fps} fps recording (slow)..."
  ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "color=c=0x20E040:s=8192x8192:r=${fps}:d=${movie_seconds},drawbox=x='400+t*300':y=4000:w=900:h=600:color=white:t=fill" \
    -c:v libx264 "$@" -pix_fmt yuv420p "$giant/raw.mov"
  "$cli" make-reel "$giant"
}
