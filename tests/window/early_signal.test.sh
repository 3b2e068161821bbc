# A signal right after start is a normal end too: SIGTERM sent 0, 5, 10 and
# 20 ms after the run's "running" record appears ends the run with code 0 and
# the normal-exit record, and the next start reports no interrupted run.
DELAYS=${DW_SIGNAL_DELAYS:-0 5 10 20}
TRIES=${DW_SIGNAL_TRIES:-1}
python3 - "$DW_APP" "$DW_LOG_DIR" "$TRIES" $DELAYS <<'PY' >"$HOME/signals.out" 2>&1
import json, os, signal, subprocess, sys, time
app, log_dir, tries, delays = sys.argv[1], sys.argv[2], int(sys.argv[3]), [int(d) for d in sys.argv[4:]]
last = os.path.join(log_dir, "last-exit.json")

def record():
    try:
        with open(last) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None

for delay in delays:
    for _ in range(tries):
        p = subprocess.Popen([app, "--minimized"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while True:
            r = record()
            if r and r.get("pid") == p.pid and r.get("status") == "running":
                break
            if p.poll() is not None:
                break
            time.sleep(0.0002)
        until = time.monotonic() + delay / 1000
        while time.monotonic() < until:
            pass
        p.send_signal(signal.SIGTERM)
        try:
            code = p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            p.kill()
            code = "timeout"
        r = record() or {}
        print(f"{delay} {code} {r.get('status')} {r.get('detail')}", flush=True)
PY
cat "$HOME/signals.out"
for delay in $DELAYS; do
  runs=$(awk -v d="$delay" '$1 == d' "$HOME/signals.out" | wc -l)
  normal=$(awk -v d="$delay" '$1 == d && $2 == 0 && $3 == "normal_exit"' "$HOME/signals.out" | wc -l)
  echo "SIGTERM ${delay} ms after the running record: $normal of $runs runs ended normally"
  check "SIGTERM ${delay} ms after the record ends the run normally" test "$runs" -gt 0 -a "$normal" -eq "$runs"
done
start_app --minimized
check "the next start completes" wait_for_log "Dayweaver 启动成功" 30
kill -TERM "$DW_APP_PID"
check "it ends" wait_for_exit 10
interrupted=$(grep -c PREVIOUS_RUN_INTERRUPTED "$DW_LOG_DIR/exit-history.jsonl" || true)
echo "runs reported as interrupted: $interrupted"
check "no run was reported as interrupted" test "$interrupted" -eq 0
