# Judges photographed screens from the probe's measurements.
# Usage: judge.py PHOTO [--at-top] < probe-answer.json
#   prints one line per fault and ends with code 1 when there is any;
# or judge.py --serve, reading lines "PHOTO<TAB>ANSWER-FILE<TAB>FLAGS" and
#   answering each with its fault lines and a line "." (one process for a
#   whole run: starting Python takes seconds on a busy machine).
# The faults:
#   - the view area is not at its top (with --at-top: the screen was just opened);
#   - text clipped by its box;
#   - a figure beside a name (a goal's progress) broken over more than one line;
#   - a visible control without a handler;
#   - an on/off switch whose thumb is outside its track or on the wrong side;
#   - text of a raised surface standing on a see-through background;
#   - a raised panel whose pixels are not its own opaque colour: a strip just
#     inside its top and bottom edges is sampled in the photograph, where a
#     see-through panel shows the page behind it mixed into its colour.
import json
import subprocess
import sys

TOLERANCE = 10        # per channel, for the panel's colour against its pixels
ENOUGH = 0.9          # share of sampled pixels that must be the panel's colour


def pixels(photo):
    """The photograph as (width, height, bytes) of RGB."""
    ppm = subprocess.run(['convert', photo, '-depth', '8', 'ppm:-'], check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos:pos + 1].isspace():
            pos += 1
        if ppm[pos:pos + 1] == b'#':
            pos = ppm.index(b'\n', pos)
            continue
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, ppm[pos + 1:]


def panel_faults(panel, image):
    width, height, data = image
    inset = max(panel['radius'], 4) + 2
    x0, x1 = panel['x'] + inset, panel['x'] + panel['w'] - inset
    rows = [panel['y'] + panel['border'] + 1]
    # A panel that scrolls has its content running under its lower edge.
    if not panel.get('scrolls'):
        rows.append(panel['y'] + panel['h'] - panel['border'] - 2)
    x0, x1 = max(x0, 0), min(x1, width)
    if panel['image'] or x1 - x0 < 8:
        return []
    want = panel['bg']
    faults = []
    for y in rows:
        if y < 0 or y >= height:
            continue
        same = total = 0
        for x in range(x0, x1):
            i = (y * width + x) * 3
            total += 1
            if all(abs(data[i + c] - want[c]) <= TOLERANCE for c in range(3)):
                same += 1
        if total and same / total < ENOUGH:
            faults.append(f"see-through panel '{panel['text']}': {same}/{total} pixels of its colour at y={y}")
    return faults


def judge(photo, at_top, m):
    faults = []
    if at_top and m.get('top', 0) != 0:
        faults.append(f"not at its top: scrolled by {m['top']} px")
    faults += [f"clipped text '{c['text']}': {c['sw']}x{c['sh']} in {c['cw']}x{c['ch']}" for c in m.get('clipped', [])]
    faults += [f"figure broken over {b['lines']} lines in {b['w']} px: '{b['text']}'" for b in m.get('broken', [])]
    faults += [f"control without a handler: {c['tag']} '{c['text']}'" for c in m.get('unhandled', [])]
    faults += [f"switch '{s['text']}' ({'on' if s['on'] else 'off'}): thumb {s['thumb']} in track {s['track']}"
               for s in m.get('switches', [])]
    faults += [f"text on a see-through background: '{t}'" for t in m.get('seeThrough', [])]
    if m.get('panels'):
        image = pixels(photo)
        for p in m['panels']:
            faults += panel_faults(p, image)
    return faults


def main():
    if sys.argv[1:] == ['--serve']:
        for line in sys.stdin:
            photo, answer, flags = (line.rstrip('\n').split('\t') + ['', ''])[:3]
            try:
                with open(answer) as f:
                    faults = judge(photo, '--at-top' in flags, json.load(f))
            except Exception as e:  # a broken answer is a fault of the screen, not the end of the run
                faults = [f'could not judge: {e}']
            for f in faults:
                print(f)
            print('.', flush=True)
        return
    faults = judge(sys.argv[1], '--at-top' in sys.argv[2:], json.load(sys.stdin))
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
