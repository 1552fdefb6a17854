# Sourced by the benches: a private 1920x1080 Xvfb as $DISPLAY in a fresh
# work folder, both gone when the script ends (with $extra_pids).
#   needs: $1 the work folder's prefix
work="$(mktemp -d "/tmp/$1-XXXXXX")"
extra_pids=""
trap 'kill ${extra_pids} "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 2>/dev/null &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
