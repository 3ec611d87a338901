// Exercises the command channel the way the interface does and shows each
// answer; the end-to-end test reads them from the page.
const results = {};
window.__fixtureResults = results;

function show(id, text) {
  results[id] = text;
  document.getElementById(id).textContent = text;
}

async function call(id, command, args) {
  try {
    const value = await window.__QUARVEL_DESKTOP__.invoke(command, args);
    show(id, 'ok: ' + JSON.stringify(value));
  } catch (error) {
    show(id, 'error: ' + (typeof error === 'string' ? error : 'not a string: ' + String(error)));
  }
}

document.addEventListener('securitypolicyviolation', (event) => {
  if (event.violatedDirective.startsWith('connect-src')) {
    show('fetch-outside', 'blocked by ' + event.violatedDirective);
  }
});

async function fetchOutside() {
  try {
    await fetch('https://blocked.example.com/probe');
    show('fetch-outside', 'allowed');
  } catch (error) {
    if (!results['fetch-outside']) results['fetch-outside-error'] = String(error);
  }
}

function frameProbe() {
  return new Promise((done) => {
    window.addEventListener('message', (event) => {
      if (event.origin !== window.location.origin || !event.data || !event.data.frame) return;
      show('frame', event.data.frame);
      done();
    });
    const frame = document.createElement('iframe');
    frame.src = '/frame.html';
    frame.hidden = true;
    document.body.appendChild(frame);
  });
}

async function main() {
  const bridge = window.__QUARVEL_DESKTOP__;
  show('bridge', bridge && typeof bridge.invoke === 'function' ? 'disponible' : 'ausente');
  if (!bridge) return;
  await call('device-id', 'desktop_offline_device_id', {});
  await call('bad-link', 'desktop_open_official_link', { linkKey: 'DIAN-PORTAL' });
  await call('claim-negative', 'desktop_offline_claim', { limit: -1 });
  await call('claim-zero', 'desktop_offline_claim', { limit: 0 });
  await fetchOutside();
  await frameProbe();
  results.done = true;
}

document.getElementById('try-link').addEventListener('click', () => {
  call('clicked', 'desktop_open_official_link', { linkKey: ' dian-portal' });
});

main();
