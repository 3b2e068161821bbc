// Loaded into the page by the update test (DAYWEAVER_TEST_PROBE). Whenever it
// changes, writes one line "[dwupdate] <json>" to the application's log: the
// interface language, what the update banner shows (phase, text, buttons),
// where the top bar starts, the top bar's date, the about tab's error box,
// and the centres of the controls the test clicks, so that the test clicks
// with real X input where they really are.
(function () {
  'use strict';
  if (window.__dwUpdateProbe) return;
  window.__dwUpdateProbe = true;
  var targets = {
    settings: '[data-testid=nav-settings]',
    about: '[data-testid=settings-menu-about]',
    check: '[data-testid=check-updates]',
    download: '[data-testid=download-update]',
    language: '[data-testid=toggle-language]',
    previousDay: '[data-testid=topbar] > div:nth-child(2) > button',
    dismiss: '[data-testid=update-banner-dismiss]',
  };
  function centre(el) {
    var r = el.getBoundingClientRect();
    return r.width && r.height ? [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)] : null;
  }
  function text(el) { return (el.textContent || '').replace(/\s+/g, ' ').trim(); }
  function state() {
    var out = { lang: document.documentElement.lang, at: {} };
    Object.keys(targets).forEach(function (k) {
      var el = document.querySelector(targets[k]);
      var c = el && centre(el);
      if (c) out.at[k] = c;
    });
    var b = document.querySelector('[data-testid=update-banner]');
    if (b) {
      var r = b.getBoundingClientRect();
      out.banner = {
        phase: b.getAttribute('data-phase'), text: text(b), top: r.top, bottom: r.bottom,
        buttons: Array.prototype.map.call(b.querySelectorAll('button'), function (x) {
          return { label: text(x) || x.getAttribute('aria-label'), at: centre(x) };
        }),
      };
    }
    var bar = document.querySelector('[data-testid=topbar]');
    if (bar) {
      out.topbar = bar.getBoundingClientRect().top;
      var date = bar.querySelector(':scope > div:nth-child(2) > span');
      if (date) out.date = text(date);
    }
    var error = document.querySelector('[data-testid=update-error]');
    if (error) out.aboutError = text(error);
    return out;
  }
  var last = '';
  setInterval(function () {
    if (!window.__DAYWEAVER__) return;
    var line = JSON.stringify(state());
    if (line === last) return;
    last = line;
    window.__DAYWEAVER__.invoke('log_frontend', { scope: 'dwupdate', message: line, meta: null }).catch(function () {
      last = '';
    });
  }, 250);
})();
