#!/usr/bin/env bash
# Runs a GUI test program on the X display in DISPLAY, or on a private Xvfb when there is
# none (CI has no display).
set -euo pipefail
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
