// Proves the bridge without the real front end: one module command, one
// application command, one refused command, and the navigate event.
const bridge = window.__DAYWEAVER__;
const show = (id, text) => { document.getElementById(id).textContent = text; };
const log = (message) =>
  bridge.invoke('log_frontend', { scope: 'placeholder', message, meta: null }).catch(() => {});

async function main() {
  if (!bridge) { show('status', 'no bridge'); return; }
  await bridge.listen('navigate', (e) => {
    show('navigate', e.payload);
    log('navigate ' + e.payload);
  });
  await bridge.listen('window_close_requested', () => log('close requested'));
  const version = await bridge.invoke('plugin:app|version');
  show('version', version);
  try {
    show('permissions', JSON.stringify(await bridge.invoke('check_permissions')));
  } catch (e) {
    show('permissions', 'error: ' + e);
  }
  try {
    await bridge.invoke('plugin:window|close');
    show('refused', 'NOT REFUSED');
  } catch (e) {
    show('refused', String(e));
  }
  show('status', 'bridge ok');
  await log('bridge round trip ok version=' + version);
}
main().catch((e) => show('status', 'failed: ' + e));
