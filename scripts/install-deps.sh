#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Lumivid needs.
# Idempotent and non-interactive: when everything is present it only checks and exits.
set -euo pipefail

# Real package names only: a name another package merely provides never reads as installed, and
# would send every run to apt-get.
PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # LLVM's linker: links the sanitizer builds' large test programs several times faster
  lld
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev libqt6opengl6-dev
  qt6-qpa-plugins libgl1-mesa-dev
  # WebP and other picture formats (GNOME ships its desktop pictures as WebP)
  qt6-image-formats-plugins
  # FFmpeg libraries and tools
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libavfilter-dev libavdevice-dev ffmpeg libx264-dev libx265-dev
  # formats, pictures, crypto, archives
  nlohmann-json3-dev libgif-dev libimagequant-dev libsodium-dev libarchive-dev
  libglib2.0-dev
  # X11 capture
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-xinput-dev libxcb-randr0-dev
  libxcb-composite0-dev libxcb-shape0-dev libxcb-xtest0-dev libx11-dev libx11-xcb-dev
  # Wayland capture: PipeWire's client library, and its daemon, which the capture tests start
  libpipewire-0.3-dev libspa-0.2-dev pipewire
  # pointer buttons on Wayland, from the kernel's input devices (libevdev: the tests' virtual mouse)
  libinput-dev libudev-dev libevdev-dev
  # the layer and unity-name checks (scripts/check_includes.py, scripts/check-unity-names.py)
  python3 universal-ctags
  # tests and benchmarks (openbox and xdotool for the window, pointer and hot-key tests under
  # Xvfb, dbus-daemon for the file-manager test's private session bus, xwd for the giant-reel
  # benchmark's look at the screen)
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth time locales openbox xdotool dbus-daemon x11-apps
  # the headless Wayland desktop of the portal capture tests (tests/support/wayland_desk.h): sway
  # with XWayland, PipeWire and WirePlumber, the desktop portal with its wlroots backend (and its
  # permission store), dbus-send and pw-cli to see them ready, the PipeWire and Wayland client
  # libraries and the Wayland protocols for the tests' own clients
  sway xwayland pipewire pipewire-bin wireplumber xdg-desktop-portal xdg-desktop-portal-wlr dbus-bin
  libpipewire-0.3-dev libwayland-dev libwayland-bin wayland-protocols
  # the update tests make a self-signed certificate for their loopback HTTPS server
  openssl
  # fonts
  fonts-inter fonts-jetbrains-mono fonts-material-design-icons-iconfont
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
