# A little activity for today and the six days before, a finished focus
# session and a daily focus goal named as long as real ones get, so that
# charts and lists have something to draw.
# Usage: seed.py DATABASE
import sqlite3, sys
from datetime import datetime, timedelta, timezone
con = sqlite3.connect(sys.argv[1])
def utc(d):
    return d.astimezone(timezone.utc).strftime('%Y-%m-%dT%H:%M:%S+00:00')
now = datetime.now().astimezone()
midnight = now.replace(hour=0, minute=0, second=0, microsecond=0)
con.executescript("""
INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z');
INSERT INTO apps (app_id, process_name, display_name) VALUES
  ('nvim', 'nvim', 'Neovim'), ('firefox', 'firefox', 'Firefox'), ('slack', 'slack', 'Slack'), ('mpv', 'mpv', 'mpv');
""")
apps = [('nvim', None), ('firefox', 'github.com'), ('slack', None), ('nvim', None), ('mpv', None),
        ('firefox', 'docs.python.org')]
events = []
# Today: the last four hours (or what there is of today), in six pieces.
start = max(midnight + timedelta(minutes=1), now - timedelta(hours=4))
step = (now - timedelta(minutes=1) - start) / len(apps)
for i, (app, domain) in enumerate(apps):
    events.append((start + step * i, start + step * (i + 1), app, domain))
for day in range(1, 7):
    base = midnight - timedelta(days=day)
    for i, (app, domain) in enumerate(apps[: 2 + day % 4]):
        a = base + timedelta(hours=9 + 2 * i)
        events.append((a, a + timedelta(minutes=40 + 10 * i), app, domain))
con.executemany(
    "INSERT INTO activity_events (id, ts_start, ts_end, app_id, url_domain, idle) VALUES (?, ?, ?, ?, ?, 0)",
    [(f'ev{i}', utc(a), utc(b), app, domain) for i, (a, b, app, domain) in enumerate(events)])
done = midnight - timedelta(days=1) + timedelta(hours=15)
con.execute("INSERT INTO focus_sessions (id, started_at, target_sec, status, ended_at) "
            "VALUES ('fs1', ?, 1500, 'completed', ?)", (utc(done), utc(done + timedelta(minutes=25))))
con.execute("INSERT INTO goals (goal_id, goal_type, name, target_value, target_unit, created_at, updated_at) "
            "VALUES ('g1', 'daily_focus', 'Deep work on the quarterly architecture review before lunch', 7200, 'seconds', ?, ?)", (utc(now), utc(now)))
con.commit()
