# Sourced by the side-by-side scripts: make_screen_recording <out.mov> <seconds> <width> <height>
# <fps> <work folder> [key frame interval] writes a screen-like recording with ffmpeg's lavfi: a
# desktop with a title bar, a code editor full of text that scrolls a line a second, and a window
# playing a video that drifts about; a tone as its sound. Encoded as H.264 4:2:0 at x264's
# veryfast at constant quality; given a key frame interval, as the recorder writes instead: its
# average bit rate (w x h x fps x 0.12, at least 8 Mbit/s), CAVLC, no B-frames.
make_screen_recording() {
  local out="$1" seconds="$2" width="$3" height="$4" fps="$5" work="$6" keyint="${7:-}"
  local gop=(-crf 18)
  if [[ -n "$keyint" ]]; then
    local rate=$((width * height * fps * 12 / 100))
    ((rate < 8000000)) && rate=8000000
    gop=(-b:v "$rate" -coder cavlc -g "$keyint" -bf 0)
  fi
  local font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
  # Lengths below are laid out for 1920 pixels across and scaled to the recording.
  px() { awk -v v="$1" -v w="$width" 'BEGIN { printf "%d", v * w / 1920 }'; }
  for i in $(seq 1 400); do
    printf '%4d  func step%d(state: inout Reel, t: Double) -> Frame { state.advance(by: %d * t) }\n' "$i" "$i" "$((i % 17))"
  done >"$work/code.txt"
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=0xe9eaee:s=${width}x${height}:r=${fps}:d=${seconds}" \
    -f lavfi -i "color=c=0x1e1f22:s=$(px 1080)x$((height * 8 / 9)):r=${fps}:d=${seconds}" \
    -f lavfi -i "testsrc2=s=$(px 640)x$(px 360):r=${fps}:d=${seconds}" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:d=${seconds}" \
    -filter_complex "[0]drawbox=x=0:y=0:w=${width}:h=$(px 36):color=0x2b2d31:t=fill,\
drawbox=x=$(px 1160):y=$(px 80):w=$(px 720):h=$((height * 8 / 9)):color=white:t=fill,\
drawtext=fontfile=${font}:text='Lumivid benchmark':fontsize=$(px 28):fontcolor=0x202124:x=$(px 1190):y=$(px 110)[desk];\
[1]drawtext=fontfile=${font}:textfile=$work/code.txt:fontsize=$(px 17):fontcolor=0xc8ccd4:\
line_spacing=$(px 5):x=$(px 20):y='$(px 20)-$(px 22)*floor(t)'[editor];\
[desk][editor]overlay=x=$(px 40):y=$(px 80)[withcode];\
[withcode][2]overlay=x='$(px 1200)+$(px 30)*sin(t/2)':y='$((height / 2))+$(px 200)*sin(t/7)'[v]" \
    -map "[v]" -map 3 -c:v libx264 -preset veryfast -profile:v high "${gop[@]}" -pix_fmt yuv420p \
    -c:a aac -b:a 128k "$out"
}
