# A first machine's history uploaded to the local web service, as that
# machine's first upload sends it: DAYS local days ending today of 3,000
# events each (200 applications, every third event a browser page), the
# achievements the account already unlocked and was told about, its level and
# its point log; bodies of at most 20 MiB.
# Usage: year.py SERVICE_URL EMAIL PASSWORD DAYS
import json, random, sys, urllib.request
from datetime import datetime, timedelta, timezone

url, email, password, days = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
BODY_BYTES = 20 * 1024 * 1024


def post(path, body, token=None):
    req = urllib.request.Request(url + path, data=body.encode(), method='POST')
    req.add_header('Content-Type', 'application/json')
    if token:
        req.add_header('Authorization', 'Bearer ' + token)
    with urllib.request.urlopen(req, timeout=600) as res:
        return json.loads(res.read())


token = post('/api/desktop/auth/login', json.dumps({'email': email, 'password': password}))['token']
header = {'deviceId': 'desktop-first-machine', 'deviceName': 'Dayweaver Desktop (Linux x86_64)', 'platform': 'linux'}
now = datetime.now(timezone.utc)
stamp = lambda d: d.strftime('%Y-%m-%dT%H:%M:%S+00:00')
apps = [{'appId': f'app{i}', 'processName': f'tool{i}', 'displayName': f'App {i}', 'iconPath': None,
         'bundleId': None, 'bundlePath': None, 'exePath': f'/usr/bin/tool{i}', 'desktopId': None} for i in range(200)]
# Unlocked and announced on the first machine.
unlocked = stamp(now - timedelta(days=2))
# (id, the days of history it needs)
earned = [('ach_first_day', 1), ('ach_active_5h', 1), ('ach_checkin_7', 7), ('ach_total_active_100h', 7),
          ('ach_usage_30', 30), ('ach_100_days', 100), ('ach_usage_365', 365)]
achievements = [{'achievementId': a, 'unlockedAt': unlocked, 'progress': 100, 'notified': True}
                for a, need in earned if days >= need]
first = dict(header, apps=apps, userAchievements=achievements,
             pointLogs=[{'logId': f'log{i}', 'source': 'achievement', 'points': 100, 'description': None,
                         'createdAt': unlocked} for i in range(len(achievements))],
             userLevels=[{'id': 'main', 'totalPoints': 1000, 'currentLevel': 5, 'pointsToNext': 200,
                          'updatedAt': unlocked}])

rng = random.Random(42)
midnight = datetime.now().astimezone().replace(hour=0, minute=0, second=0, microsecond=0)


def events():
    n = 0
    for d in range(days - 1, -1, -1):
        t = (midnight - timedelta(days=d) + timedelta(hours=7)).astimezone(timezone.utc)
        for _ in range(3000):
            n += 1
            secs = rng.randint(5, 30)
            app = min(int(rng.expovariate(0.03)), 199)
            domain = f'"site{rng.randint(0, 49)}.com"' if n % 3 == 0 else 'null'
            title = f'"Page {rng.randint(0, 199)}"' if n % 3 == 0 else 'null'
            idle = 'true' if rng.random() < 0.1 else 'false'
            yield (f'{{"id":"ev{n}","tsStart":"{stamp(t)}","tsEnd":"{stamp(t + timedelta(seconds=secs))}",'
                   f'"appId":"app{app}","windowTitleHash":null,"urlDomain":{domain},"pageTitle":{title},'
                   f'"inputActive":true,"idle":{idle}}}')
            t += timedelta(seconds=secs + 1)


def send(head, parts):
    body = head[:-1] + ',"events":[' + ','.join(parts) + ']}'
    post('/api/sync', body, token)


head = json.dumps(first, separators=(',', ':'))
parts, size, bodies = [], len(head), 0
for e in events():
    if parts and size + len(e) + 1 > BODY_BYTES - 64:
        send(head, parts)
        bodies += 1
        head = json.dumps(header, separators=(',', ':'))
        parts, size = [], len(head)
    parts.append(e)
    size += len(e) + 1
send(head, parts)
print(f'uploaded {days * 3000} events in {bodies + 1} bodies')
