#!/usr/bin/env bash
# A picture of the 1:1 group's preview with the Android drawables, as a person sees it: starts the
# program under Xvfb with the current file set and a logo drawn here (a blue disc with a white
# square on transparency), opens "Preview..." of the 1:1 frame, scrolls to its end and saves the
# preview window as docs/preview-drawables.png. Build folder: $VELLUMARK_BUILD_DIR, or build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=${VELLUMARK_BUILD_DIR:-build}
corpus="$root/tests/data"

bash scripts/install-packages.sh xvfb xauth imagemagick xdotool
cmake --build "$build_dir" --target Vellumark

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build_dir/Vellumark" "$work/Vellumark"
mkdir -p "$work/out" docs
convert -size 1024x1024 xc:none -fill '#1E63D6' -draw 'circle 512,512 512,80' \
  -fill white -draw 'roundrectangle 352,352 672,672 48,48' "$work/logo.png"

source scripts/sample-pictures.sh
{
  printf '[settings]\r\nbase_filename=%s\r\nfile_set=current\r\n\r\n[images]\r\n' "$work/out/MyApp.png"
  for i in "${!keys[@]}"; do
    if [ "$i" = 0 ]; then printf '%s=%s\r\n' "${keys[$i]}" "$work/logo.png"
    else printf '%s=%s\r\n' "${keys[$i]}" "$corpus/${pictures[$i]}"; fi
  done
  printf 'launch_screen=%s\r\n\r\n' "$work/logo.png"
} >"$work/Vellumark.ini"

cat >"$work/shoot.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
work=$1
docs=$2
"$work/Vellumark" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vellumark$' | head -n 1)
sleep 1
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
# The Graphics tab (one wheel step over the tab bar), then the 1:1 frame's "Preview..." button.
xdotool mousemove --window "$wid" 40 50 click 5
sleep 1
import -window "$wid" "$work/graphics.png"
xdotool mousemove --window "$wid" "${PREVIEW_X:-172}" "${PREVIEW_Y:-161}" click 1
preview=$(timeout 30 xdotool search --sync --onlyvisible --name '^Preview: ' | head -n 1)
sleep 2
# The drawables follow the group's PNG tiles (the 1024 px App Store icon among them): scroll to the end.
xdotool mousemove --window "$preview" 300 300 click --repeat 60 --delay 20 5
sleep 1
import -window "$preview" "$docs/preview-drawables.png"
INNER
chmod +x "$work/shoot.sh"

xvfb-run -a -s "-screen 0 1280x1024x24" "$work/shoot.sh" "$work" "$root/docs" || {
  cp "$work/graphics.png" /tmp/vellumark-graphics.png 2>/dev/null || true
  echo "no preview window: see /tmp/vellumark-graphics.png for where the button lies (PREVIEW_X, PREVIEW_Y)" >&2
  exit 1
}
ls -l docs/preview-drawables.png
