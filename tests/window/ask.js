// A small question channel into the page for the real-window tests of the
// desktop's settings (loaded through DAYWEAVER_TEST_PROBE). The test types F9,
// a command and Enter; the answer is one line "[dwask] <json>" in the
// application's log.
//   click SELECTOR        click the first element matching SELECTOR
//   clicklast SELECTOR    click the last one
//   focus SELECTOR        focus it (typed keys then go there)
//   choose SELECTOR VALUE set a <select>'s value as a user choice would
//   text SELECTOR         its text
//   go VIEW / tab KEY     the sidebar entry of VIEW / the settings tab KEY
(function () {
  'use strict';
  if (window.__dwAsk) return;
  window.__dwAsk = true;
  var typing = null;

  function say(obj) {
    window.__DAYWEAVER__.invoke('log_frontend', { scope: 'dwask', message: JSON.stringify(obj), meta: null });
  }
  function all(sel) { try { return document.querySelectorAll(sel); } catch (e) { return []; } }
  function one(sel) { var a = all(sel); return a.length ? a[0] : null; }
  function run(line) {
    var sp = line.indexOf(' ');
    var cmd = sp < 0 ? line : line.slice(0, sp);
    var arg = sp < 0 ? '' : line.slice(sp + 1);
    var el;
    switch (cmd) {
      case 'click': el = one(arg); if (el) el.click(); break;
      case 'clicklast': { var a = all(arg); el = a.length ? a[a.length - 1] : null; if (el) el.click(); break; }
      case 'focus': el = one(arg); if (el) el.focus(); break;
      case 'go': el = one('[data-testid=nav-' + arg + ']'); if (el) el.click(); break;
      case 'tab': el = one('[data-testid=settings-menu-' + arg + ']'); if (el) el.click(); break;
      case 'choose': {
        var i = arg.lastIndexOf(' ');
        el = one(arg.slice(0, i));
        if (el) {
          Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(el, arg.slice(i + 1));
          el.dispatchEvent(new Event('change', { bubbles: true }));
        }
        break;
      }
      case 'text': el = one(arg); return { cmd: line, ok: !!el, text: el ? el.textContent : null };
      default: return { cmd: line, ok: false };
    }
    return { cmd: line, ok: !!el };
  }

  window.addEventListener('keydown', function (e) {
    if (typing === null && e.key !== 'F9') return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.key === 'F9') { typing = ''; return; }
    if (e.key === 'Enter') {
      var line = typing.trim();
      typing = null;
      var answer;
      try { answer = run(line); } catch (err) { answer = { cmd: line, ok: false, error: String(err) }; }
      say(answer);
      return;
    }
    if (e.key === 'Backspace') { typing = typing.slice(0, -1); return; }
    if (e.key.length === 1) typing += e.key;
  }, true);
  ['keyup', 'keypress'].forEach(function (k) {
    window.addEventListener(k, function (e) { if (typing !== null || e.key === 'F9') { e.preventDefault(); e.stopImmediatePropagation(); } }, true);
  });
})();
