// Measures the page from inside for the real-window tests (loaded through
// DAYWEAVER_TEST_PROBE). The test talks to it with keys: F9, a command typed
// as text, Enter. Each command answers with one line "[dwprobe] <json>" in
// the application's log.
//   go VIEW          click the sidebar entry of VIEW (settings: the settings entry)
//   tab KEY          click the settings tab KEY
//   click SELECTOR   click the first element matching SELECTOR
//   clicklast SELECTOR  click the last one
//   text SELECTOR    its text (false when there is none)
//   focus SELECTOR   focus it (typed keys then go there)
//   blur             take the focus off whatever has it
//   box SELECTOR     its box in window coordinates, as it is (not scrolled into view), and its centre
//   tips             the labels (tooltips) on screen: text, box, whether the pointer is on it; and
//                    the test id of what has the focus
//   look THEME LANG  switch the theme and the language with the sidebar's buttons
//   emit EVENT TEXT  raise a native event with a text payload
//   event NAME RARITY ID  raise an achievement event of the page for the catalogue's achievement ID
//   bottom           scroll the view area to its end
//   fail [CMD,...]   from now on the named native commands fail (none: all answer again)
//   arg CMD KEY JSON from now on the native command CMD is sent with the value JSON as its argument KEY
//   pick SELECTOR VALUE  choose VALUE in the drop-down list SELECTOR, as a user's choice does
//   reach            every sidebar entry is in sight, or beyond a marked edge of its scrolled list
//   where SELECTOR   scrolls SELECTOR to the middle and, once the page holds still, answers its centre in
//                    window coordinates (for a real click); not ok when the page does not settle
//   face FONT        the page's own face for the CSS font FONT loads (and is not a fallback)
//   find SELECTOR    whether an element matching SELECTOR is on screen
//   tabs             how many Tab presses (Shift+Tab included) the page has received
//   invoke CMD JSON  invoke a native command with the arguments JSON; answers its result
//   listen EVENT     from now on, log each native EVENT the page receives as "[dwprobe] {event, payload}"
//   after MS COMMAND run COMMAND MS milliseconds later (its answer comes then)
//   pulse CMD MS     from now on, invoke CMD (no arguments) again MS ms after each answer, timing each answer
//   pulse stop       stop it; answers the count, median, 95th percentile and slowest answer (ms)
//   seen             the commands the page sent so far (count by name), the achievement events it raised and
//                    the titles of the desktop notifications it sent
//   span PREFIX CMD  when the page first and last sent a command whose name starts with PREFIX, and when it
//                    first sent CMD after that last one (milliseconds since the epoch)
//   check NAME       once the page holds still, measure: scroll offset of the view area, clipped text,
//                    figures broken over lines, visible controls without a handler, switches, raised
//                    surfaces; not ok (with why)
//                    when the page does not settle
(function () {
  'use strict';
  if (window.__dwProbe) return;
  window.__dwProbe = true;
  var typing = null;

  // Answers go to the application's log, which is written line by line (the
  // web view's copy of the console reaches its output only in blocks).
  function say(obj) {
    var text = JSON.stringify(obj);
    window.__DAYWEAVER__.invoke('log_frontend', { scope: 'dwprobe', message: text, meta: null }).catch(function () {
      console.log('DWPROBE ' + text);
    });
  }
  function q(sel) { try { return document.querySelector(sel); } catch (e) { return null; } }
  function main() { return document.querySelector('main'); }

  function visible(el) {
    if (!el || !el.isConnected) return false;
    if (el.checkVisibility && !el.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return false;
    var r = el.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) return false;
    if (r.right <= 0 || r.bottom <= 0 || r.left >= innerWidth || r.top >= innerHeight) return false;
    for (var a = el; a && a.nodeType === 1; a = a.parentElement) {
      var cs = getComputedStyle(a);
      if (parseFloat(cs.opacity) < 0.05 || cs.visibility === 'hidden' || cs.display === 'none') return false;
      // Text kept for screen readers alone (a live region): clipped away to nothing.
      if (/^rect\(0(px)?,? 0(px)?,? 0(px)?,? 0(px)?\)$/.test(cs.clip) || cs.clipPath === 'inset(50%)') return false;
    }
    return true;
  }
  function label(el) {
    var t = (el.getAttribute('aria-label') || el.getAttribute('title') || el.textContent || '').trim();
    return (el.getAttribute('data-testid') ? el.getAttribute('data-testid') + ': ' : '') + t.slice(0, 60);
  }
  function rgba(text) {
    var m = /rgba?\(([^)]+)\)/.exec(text || '');
    if (!m) return null;
    var p = m[1].split(/[ ,/]+/).filter(Boolean).map(parseFloat);
    return { r: p[0], g: p[1], b: p[2], a: p.length > 3 ? p[3] : 1 };
  }

  // Text whose box cuts it: the box hides overflow and its content is wider
  // (or, clamped, taller) than the box.
  function clipped() {
    var out = [];
    var all = document.body.querySelectorAll('*');
    for (var i = 0; i < all.length; i++) {
      var el = all[i];
      var own = false;
      for (var n = el.firstChild; n; n = n.nextSibling) {
        if (n.nodeType === 3 && n.nodeValue.trim()) { own = true; break; }
      }
      if (!own) continue;
      var cs = getComputedStyle(el);
      var hidesX = cs.overflowX === 'hidden' || cs.overflowX === 'clip';
      var hidesY = cs.overflowY === 'hidden' || cs.overflowY === 'clip';
      if (!hidesX && !hidesY) continue;
      var wide = hidesX && el.scrollWidth > el.clientWidth + 1;
      var tall = hidesY && el.scrollHeight > el.clientHeight + 2;
      if (!wide && !tall) continue;
      if (!visible(el)) continue;
      out.push({ text: label(el), sw: el.scrollWidth, cw: el.clientWidth, sh: el.scrollHeight, ch: el.clientHeight });
    }
    return out;
  }

  // Figures beside a name (a goal's progress) shown over more than one line:
  // the figure keeps its line, the name beside it wraps instead.
  var FIGURES = '[data-testid=focus-goal-value], [data-testid=goal-amount]';
  function brokenFigures() {
    var out = [];
    var list = document.querySelectorAll(FIGURES);
    for (var i = 0; i < list.length; i++) {
      var el = list[i];
      if (!visible(el)) continue;
      var range = document.createRange();
      range.selectNodeContents(el);
      var rects = range.getClientRects();
      var tops = [];
      for (var j = 0; j < rects.length; j++) {
        var r = rects[j];
        if (r.width < 1 || r.height < 1) continue;
        if (!tops.some(function (t) { return Math.abs(t - r.top) < r.height / 2; })) tops.push(r.top);
      }
      if (tops.length > 1) out.push({ text: label(el), lines: tops.length, w: Math.round(el.getBoundingClientRect().width) });
    }
    return out;
  }

  // Controls on screen that react to nothing: no handler of their own in the
  // page's components, not a submit button of a form, not a link with an address.
  var HANDLERS = ['onClick', 'onMouseDown', 'onMouseUp', 'onPointerDown', 'onPointerUp', 'onKeyDown', 'onChange', 'onInput'];
  function props(el) {
    for (var k in el) if (k.indexOf('__reactProps$') === 0) return el[k];
    return null;
  }
  function unhandled() {
    var out = [];
    var list = document.querySelectorAll('button, a, select, input, textarea, [role=button], [role=switch], [role=tab], [role=checkbox], [role=radio], [role=menuitem]');
    for (var i = 0; i < list.length; i++) {
      var el = list[i];
      if (el.disabled || el.getAttribute('aria-disabled') === 'true' || !visible(el)) continue;
      if (el.tagName === 'A' && el.getAttribute('href')) continue;
      if (el.tagName === 'BUTTON' && el.type === 'submit' && el.form) continue;
      if (el.tagName === 'INPUT' && (el.type === 'hidden' || el.readOnly)) continue;
      var p = props(el) || {};
      var ok = HANDLERS.some(function (h) { return typeof p[h] === 'function'; });
      // A field wrapped in a label that handles the change.
      if (!ok && (el.tagName === 'INPUT' || el.tagName === 'SELECT' || el.tagName === 'TEXTAREA')) {
        ok = typeof p.onChange === 'function' || typeof p.onInput === 'function';
      }
      if (!ok) out.push({ text: label(el), tag: el.tagName.toLowerCase() });
    }
    return out;
  }

  // Surfaces above the page: the fixed layers on screen. Every visible text in
  // such a layer must stand on an opaque background inside the layer; the
  // elements carrying those backgrounds are reported for the pixel check.
  function surfaces() {
    var layers = [];
    var all = document.body.querySelectorAll('*');
    for (var i = 0; i < all.length; i++) {
      var cs = getComputedStyle(all[i]);
      if (cs.position !== 'fixed') continue;
      var inner = false;
      for (var j = 0; j < layers.length; j++) if (layers[j].contains(all[i])) inner = true;
      if (!inner && visible(all[i])) layers.push(all[i]);
    }
    var panels = [];
    var seeThrough = [];
    layers.forEach(function (layer) {
      var walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
      for (var n = walker.nextNode(); n; n = walker.nextNode()) {
        if (!n.nodeValue.trim() || !visible(n.parentElement)) continue;
        var holder = null;
        for (var a = n.parentElement; a; a = a === layer ? null : a.parentElement) {
          var s = getComputedStyle(a);
          var c = rgba(s.backgroundColor);
          if ((c && c.a > 0) || (s.backgroundImage && s.backgroundImage !== 'none')) {
            if (c && c.a > 0.999) { holder = a; break; }
            if (s.backgroundImage !== 'none' && (!c || c.a === 0)) { holder = a; break; }
          }
        }
        // The first painted box under the text lets the page through.
        if (!holder) {
          var lid = label(n.parentElement);
          if (seeThrough.indexOf(lid) < 0) seeThrough.push(lid);
          continue;
        }
        // A small painted box (a badge, a button) inside a panel: the panel
        // around it is what must hide the page.
        var box = holder;
        for (var b = holder.parentElement; b && layer.contains(b); b = b.parentElement) {
          var bs = getComputedStyle(b);
          var bc = rgba(bs.backgroundColor);
          if (bc && bc.a > 0 && bc.a < 0.999 && b !== layer) {
            var l2 = label(b);
            if (seeThrough.indexOf(l2) < 0) seeThrough.push(l2);
            break;
          }
          if (bc && bc.a > 0.999) box = b;
        }
        if (panels.indexOf(box) < 0) panels.push(box);
      }
    });
    return {
      seeThrough: seeThrough,
      panels: panels.filter(function (p) { return visible(p); }).map(function (p) {
        var r = p.getBoundingClientRect();
        var s = getComputedStyle(p);
        var c = rgba(s.backgroundColor) || { r: 0, g: 0, b: 0, a: 0 };
        return {
          text: label(p), x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width), h: Math.round(r.height),
          border: Math.ceil(parseFloat(s.borderTopWidth) || 0), radius: Math.ceil(parseFloat(s.borderTopLeftRadius) || 0),
          bg: [c.r, c.g, c.b], image: s.backgroundImage !== 'none', scrolls: p.scrollHeight > p.clientHeight + 1,
        };
      }),
    };
  }

  // On/off switches: the thumb lies inside its track, on the right half when on.
  function switches() {
    var out = [];
    var list = document.querySelectorAll('[role=switch]');
    for (var i = 0; i < list.length; i++) {
      var el = list[i];
      var thumb = el.querySelector('span');
      if (!thumb || !visible(el)) continue;
      var t = el.getBoundingClientRect();
      var b = thumb.getBoundingClientRect();
      var on = el.getAttribute('aria-checked') === 'true';
      var inside = b.left >= t.left - 1 && b.right <= t.right + 1 && b.top >= t.top - 1 && b.bottom <= t.bottom + 1;
      var right = b.left + b.width / 2 > t.left + t.width / 2;
      if (!inside || right !== on) out.push({ text: label(el), on: on, track: [t.left, t.right], thumb: [b.left, b.right] });
    }
    return out;
  }

  // Waits until the page is drawn as it will be measured and photographed:
  // its fonts loaded, no spinner in the view or in a dialog (data still
  // coming), its images in sight loaded, its fades and slides at their end,
  // and the boxes of the view and of what lies above the page where they were
  // at the looks before, for a few looks in a row (at least 0.6 s). It does
  // not wait for the page to stop moving: a running clock restarts a
  // transition every second (the focus ring). An animation that starts where
  // one has already run during the wait (the same element and property) is
  // such a restart and is not waited for, nor are endless ones (a pulsing
  // dot). Resolves with {waited (ms), still, why}: still is false when the
  // page did not get there in 15 s, and why says what it still waited for.
  function finite(an) {
    return an.playState === 'running' && an.effect && an.effect.getComputedTiming && isFinite(an.effect.getComputedTiming().endTime);
  }
  function animations() { return document.getAnimations ? document.getAnimations() : []; }
  // Only what moves in the view or above the page: the frame's own figures
  // (today's totals, their bars) change on their own every few seconds.
  function inView(el) {
    var area = main();
    return !!el && (!area || area.contains(el) || !!el.closest('[role=dialog], .fixed'));
  }
  // The animations one wait is still to see end: each that has started on its own.
  function ending() {
    var ids = new WeakMap();
    var next = 0;
    var seen = {};
    var waiting = [];
    function key(an) {
      var t = an.effect.target;
      if (!t) return null;
      if (!ids.has(t)) ids.set(t, ++next);
      return ids.get(t) + ' ' + (an.transitionProperty || an.animationName || an.id) + ' ' + (an.effect.pseudoElement || '');
    }
    return function () {
      animations().forEach(function (an) {
        if (!finite(an) || !inView(an.effect.target) || waiting.indexOf(an) >= 0) return;
        var k = key(an);
        if (k !== null && seen[k]) return;
        if (k !== null) seen[k] = true;
        waiting.push(an);
      });
      return waiting.filter(function (an) { return an.playState === 'running'; }).length;
    };
  }
  function busy(stillEnding) {
    if (document.fonts && document.fonts.status !== 'loaded') return 'fonts loading';
    if (stillEnding() > 0) return 'animations ending';
    // Spinners of the view or of a dialog: data still coming (the top bar's
    // synchronisation indicator may turn for long and is not the screen's).
    var spinners = document.querySelectorAll('main .animate-spin, [role=dialog] .animate-spin');
    for (var i = 0; i < spinners.length; i++) if (visible(spinners[i])) return 'spinner turning';
    var images = document.querySelectorAll('main img, [role=dialog] img, .fixed img');
    for (var j = 0; j < images.length; j++) if (!images[j].complete && visible(images[j])) return 'images loading';
    return '';
  }
  function boxes() {
    var endless = animations().filter(function (an) {
      return an.playState === 'running' && an.effect && !isFinite(an.effect.getComputedTiming().endTime);
    }).map(function (an) { return an.effect.target; }).filter(Boolean);
    var all = document.querySelectorAll('main *, [role=dialog] *, .fixed *');
    var out = [];
    for (var i = 0; i < all.length; i++) {
      var el = all[i];
      if (endless.some(function (t) { return t.contains(el); })) continue;
      var r = el.getBoundingClientRect();
      out.push(r.left + ',' + r.top + ',' + r.width + ',' + r.height);
    }
    return out.join(' ');
  }
  function settled() {
    var start = Date.now();
    var quiet = 0;
    var last = null;
    var stillEnding = ending();
    return new Promise(function (done) {
      (function tick() {
        var why = busy(stillEnding);
        var now = why ? null : boxes();
        quiet = !why && now === last ? quiet + 1 : 0;
        if (!why && now !== last && last !== null) why = 'boxes moving';
        last = now;
        var waited = Date.now() - start;
        if (quiet >= 3 && waited >= 600) done({ waited: waited, still: true, why: '' });
        else if (waited > 15000) done({ waited: waited, still: false, why: why || 'boxes moving' });
        else setTimeout(tick, 100);
      })();
    });
  }

  // Failing commands: the page's messages to the native side are answered with
  // an error before they leave the page, as a native failure would be.
  var failing = {};
  var replaced = {};
  var sent = {};
  var raised = [];
  var order = [];
  var notified = [];
  ['achievement-unlocked', 'achievement-celebration'].forEach(function (name) {
    window.addEventListener(name, function (e) {
      raised.push({ event: name, id: e.detail && e.detail.achievementId });
    });
  });
  var pulse = null;
  function startPulse(cmd, ms) {
    var p = { cmd: cmd, times: [], on: true };
    (function next() {
      if (!p.on) return;
      var t0 = performance.now();
      var done = function () {
        p.times.push(performance.now() - t0);
        setTimeout(next, ms);
      };
      window.__DAYWEAVER__.invoke(cmd, {}).then(done, done);
    })();
    return p;
  }
  function pulseFigures(p) {
    var t = p.times.slice().sort(function (a, b) { return a - b; });
    var at = function (q) { return t.length ? Math.round(t[Math.min(t.length - 1, Math.floor(q * t.length))] * 10) / 10 : null; };
    return { n: t.length, median: at(0.5), p95: at(0.95), max: at(1) };
  }
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.dayweaver;
  if (channel) {
    var post = channel.postMessage.bind(channel);
    channel.postMessage = function (msg) {
      if (msg && msg.cmd) {
        sent[msg.cmd] = (sent[msg.cmd] || 0) + 1;
        if (msg.cmd === 'send_notification' && msg.args) notified.push(String(msg.args.title));
        if (order.length < 50000) order.push({ cmd: msg.cmd, at: Date.now() });
      }
      if (msg && msg.args && replaced[msg.cmd]) {
        Object.keys(replaced[msg.cmd]).forEach(function (k) { msg.args[k] = replaced[msg.cmd][k]; });
      }
      if (msg && failing[msg.cmd]) {
        setTimeout(function () { window.__DAYWEAVER__._reply(msg.id, false, 'database is locked'); }, 0);
        return;
      }
      post(msg);
    };
  }

  function pick(sel, value) {
    var el = q(sel);
    if (!el) return false;
    var setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
    setter.call(el, value);
    el.dispatchEvent(new Event('change', { bubbles: true }));
    return el.value === value;
  }

  function reach() {
    var nav = q('[data-testid=sidebar-nav]');
    if (!nav) return { ok: false };
    var box = nav.getBoundingClientRect();
    var out = [];
    var entries = nav.querySelectorAll('[data-testid^=nav-]');
    for (var i = 0; i < entries.length; i++) {
      var r = entries[i].getBoundingClientRect();
      if (r.top >= box.top - 1 && r.bottom <= box.bottom + 1 && r.bottom <= innerHeight) continue;
      var cue = q('[data-testid=sidebar-more-' + (r.top < box.top ? 'above' : 'below') + ']');
      if (!cue || !visible(cue)) out.push(entries[i].getAttribute('data-testid'));
    }
    var settings = q('[data-testid=nav-settings]');
    if (!settings || settings.getBoundingClientRect().bottom > innerHeight) out.push('nav-settings');
    return { ok: entries.length > 0 && out.length === 0, entries: entries.length, unreachable: out, height: innerHeight };
  }

  function look(theme, lang) {
    var root = document.documentElement;
    if (root.getAttribute('data-theme') !== theme) { var t = q('[data-testid=toggle-theme]'); if (t) t.click(); }
    var dash = q('[data-testid=nav-dashboard]');
    var english = dash && /Dashboard/.test(dash.textContent + (dash.getAttribute('aria-label') || ''));
    if ((lang === 'en-US') !== !!english) { var l = q('[data-testid=toggle-language]'); if (l) l.click(); }
    return { theme: root.getAttribute('data-theme') };
  }

  function run(line) {
    var sp = line.indexOf(' ');
    var cmd = sp < 0 ? line : line.slice(0, sp);
    var arg = sp < 0 ? '' : line.slice(sp + 1);
    var el;
    switch (cmd) {
      case 'go':
        el = q('[data-testid=nav-' + arg + ']');
        if (el) el.click();
        return { cmd: line, ok: !!el };
      case 'tab':
        el = q('[data-testid=settings-menu-' + arg + ']');
        if (el) el.click();
        return { cmd: line, ok: !!el };
      case 'click':
        el = q(arg);
        if (el) el.click();
        return { cmd: line, ok: !!el };
      case 'clicklast': {
        var every = document.querySelectorAll(arg);
        el = every.length ? every[every.length - 1] : null;
        if (el) el.click();
        return { cmd: line, ok: !!el };
      }
      case 'text':
        el = q(arg);
        return { cmd: line, ok: !!el, text: el ? el.textContent : null };
      case 'focus':
        el = q(arg);
        if (el) el.focus();
        return { cmd: line, ok: !!el };
      case 'blur':
        if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
        return { cmd: line, ok: true };
      case 'box': {
        el = q(arg);
        if (!el) return { cmd: line, ok: false };
        var b = el.getBoundingClientRect();
        return {
          cmd: line, ok: true, left: Math.round(b.left), top: Math.round(b.top), right: Math.round(b.right), bottom: Math.round(b.bottom),
          x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2),
        };
      }
      case 'tips': {
        var shown = [];
        document.querySelectorAll('[data-testid=tip]').forEach(function (t) {
          if (!visible(t)) return;
          var r = t.getBoundingClientRect();
          shown.push({
            text: t.textContent, x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2),
            left: Math.round(r.left), top: Math.round(r.top), hovered: t.matches(':hover'),
          });
        });
        var active = document.activeElement;
        return { cmd: line, ok: true, tips: shown, focus: active && active.getAttribute ? active.getAttribute('data-testid') : null, width: innerWidth, height: innerHeight };
      }
      case 'look': {
        var parts = arg.split(' ');
        return { cmd: line, ok: true, result: look(parts[0], parts[1]) };
      }
      case 'emit': {
        var e = arg.split(' ');
        window.__DAYWEAVER__._emit(e[0], e.slice(1).join(' '));
        return { cmd: line, ok: true };
      }
      case 'event': {
        var ev = arg.split(' ');
        var a = {
          achievementId: ev[2], name: '自律大师', description: '连续 30 天每日效率超过 70%',
          icon: '👑', category: 'expert', conditionType: 'streak', conditionMetric: 'efficiency_streak', conditionValue: 30,
          points: 300, rarity: ev[1], hidden: false, startDate: null, endDate: null,
        };
        window.dispatchEvent(new CustomEvent(ev[0], { detail: a }));
        return { cmd: line, ok: true };
      }
      case 'find':
        el = q(arg);
        return { cmd: line, ok: visible(el) };
      case 'tabs':
        return { cmd: line, ok: true, n: tabKeys };
      case 'invoke': {
        var isp = arg.indexOf(' ');
        var name = isp < 0 ? arg : arg.slice(0, isp);
        var args = isp < 0 ? {} : JSON.parse(arg.slice(isp + 1));
        return window.__DAYWEAVER__.invoke(name, args).then(function (result) {
          return { cmd: line, ok: true, result: result === undefined ? null : result };
        }, function (error) {
          return { cmd: line, ok: false, error: error };
        });
      }
      case 'listen':
        return window.__DAYWEAVER__.listen(arg, function (e) {
          say({ event: e.event, payload: e.payload === undefined ? null : e.payload });
        }).then(function () { return { cmd: line, ok: true }; });
      case 'after': {
        var asp = arg.indexOf(' ');
        var ms = parseInt(arg.slice(0, asp), 10);
        return new Promise(function (done) { setTimeout(done, ms); }).then(function () {
          return run(arg.slice(asp + 1));
        });
      }
      case 'pulse': {
        if (arg === 'stop') {
          if (!pulse) return { cmd: line, ok: false };
          pulse.on = false;
          var figures = pulseFigures(pulse);
          pulse = null;
          return Object.assign({ cmd: line, ok: true }, figures);
        }
        var psp = arg.indexOf(' ');
        if (pulse) pulse.on = false;
        pulse = startPulse(arg.slice(0, psp), parseInt(arg.slice(psp + 1), 10));
        return { cmd: line, ok: true };
      }
      case 'span': {
        var sp = arg.split(' ');
        var out = { cmd: line, ok: false, n: 0, first: null, last: null, next: null };
        order.forEach(function (o) {
          if (o.cmd.indexOf(sp[0]) === 0) {
            out.n += 1;
            if (out.first === null) out.first = o.at;
            out.last = o.at;
            out.next = null;
          } else if (o.cmd === sp[1] && out.last !== null && out.next === null) {
            out.next = o.at;
          }
        });
        out.ok = out.next !== null;
        return out;
      }
      case 'seen':
        return { cmd: line, ok: true, sent: sent, raised: raised, notified: notified };
      case 'bottom': {
        var m = main();
        if (m) m.scrollTop = m.scrollHeight;
        return { cmd: line, ok: !!m, top: m ? m.scrollTop : 0 };
      }
      case 'arg': {
        var words = arg.split(' ');
        replaced[words[0]] = replaced[words[0]] || {};
        replaced[words[0]][words[1]] = JSON.parse(words.slice(2).join(' '));
        return { cmd: line, ok: true };
      }
      case 'fail':
        failing = {};
        arg.split(',').forEach(function (c) { if (c) failing[c] = true; });
        return { cmd: line, ok: !!channel };
      case 'pick': {
        var at = arg.lastIndexOf(' ');
        return { cmd: line, ok: pick(arg.slice(0, at), arg.slice(at + 1)) };
      }
      case 'where': {
        el = q(arg);
        if (!el) return { cmd: line, ok: false, x: 0, y: 0 };
        // In the middle of the window, so that a popup has room to open under
        // it; measured once the page holds still (a view that has just opened
        // may still be sliding into place).
        el.scrollIntoView({ block: 'center' });
        return settled().then(function (s) {
          var box = el.getBoundingClientRect();
          return {
            cmd: line, ok: el.isConnected && s.still, why: s.why, x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2),
          };
        });
      }
      case 'face':
        return document.fonts.load(arg).then(function (faces) {
          return { cmd: line, ok: faces.length > 0 && faces.every(function (f) { return f.status === 'loaded'; }), faces: faces.length };
        });
      case 'reach':
        return Object.assign({ cmd: line }, reach());
      case 'check':
        // Endless decorations (the celebration's rings, glows) are held at
        // their first frame, so that the measure and the photograph after it
        // see the same picture whatever the moment.
        document.getAnimations().forEach(function (a) {
          var timing = a.effect && a.effect.getTiming ? a.effect.getTiming() : null;
          if (timing && timing.iterations === Infinity) { a.pause(); a.currentTime = 0; }
        });
        return settled().then(function (still) {
          var mm = main();
          var s = surfaces();
          return {
          cmd: line, ok: still.still, waited: still.waited, why: still.why, width: innerWidth, height: innerHeight,
          top: (mm ? mm.scrollTop : 0) + (document.scrollingElement ? document.scrollingElement.scrollTop : 0),
          clipped: clipped(), broken: brokenFigures(), unhandled: unhandled(), switches: switches(), seeThrough: s.seeThrough, panels: s.panels,
          };
        });
      default:
        return { cmd: line, ok: false };
    }
  }

  // Tab presses, counted before the page sees them (the web view names
  // Shift+Tab "Unidentified", but its key code is the Tab's).
  var tabKeys = 0;
  window.addEventListener('keydown', function (e) {
    if (typing === null && e.keyCode === 9) tabKeys++;
  }, true);
  window.addEventListener('keydown', function (e) {
    if (typing === null && e.key !== 'F9') return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.key === 'F9') { typing = ''; return; }
    if (e.key === 'Enter') {
      var line = typing;
      typing = null;
      Promise.resolve().then(function () { return run(line.trim()); }).then(say, function (err) {
        say({ cmd: line, ok: false, error: String(err) });
      });
      return;
    }
    if (e.key === 'Backspace') { typing = typing.slice(0, -1); return; }
    if (e.key.length === 1) typing += e.key;
  }, true);
  ['keyup', 'keypress'].forEach(function (k) {
    window.addEventListener(k, function (e) { if (typing !== null || e.key === 'F9') { e.preventDefault(); e.stopImmediatePropagation(); } }, true);
  });
})();
