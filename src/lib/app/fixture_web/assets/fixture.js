// Exercises the command channel the way the interface does and shows each
// answer; the end-to-end test reads them from the page.
const results = {};
window.__fixtureResults = results;

// The page keeps each answer whole for the test and shows a short form.
function show(id, text) {
  results[id] = text;
  document.getElementById(id).textContent = text.length > 90 ? text.slice(0, 89) + '…' : text;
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
  } else if (event.violatedDirective.startsWith('img-src')) {
    show('image-outside', 'blocked by ' + event.violatedDirective);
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

function imageOutside() {
  return new Promise((done) => {
    const image = new Image();
    image.onload = () => { show('image-outside', 'shown'); done(); };
    image.onerror = () => done();
    image.src = 'https://images.example.com/logo.png';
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
  // The two worker commands answer from a worker thread.
  const grant = {
    tenantId: '6f1c2a52-93a4-4d7e-9f51-0c6f3b1d2e10',
    userId: 'b0a4e7c9-1d2f-4a3b-8c5d-7e6f9a0b1c2d',
    loginIdentifier: 'cajera@tienda.co',
    offlineUnlockSecret: 'clave-de-prueba-1234',
    permissionSnapshot: { role: 'owner' },
    expiresAt: new Date(Date.now() + 86400000).toISOString(),
  };
  await call('grant', 'desktop_offline_grant', { input: grant });
  await call('resume', 'desktop_offline_resume', {
    input: { loginIdentifier: grant.loginIdentifier, offlineUnlockSecret: grant.offlineUnlockSecret },
  });
  await call('resume-wrong', 'desktop_offline_resume', {
    input: { loginIdentifier: grant.loginIdentifier, offlineUnlockSecret: 'otra-clave' },
  });
  await fetchOutside();
  await imageOutside();
  await frameProbe();
  results.done = true;
}

document.getElementById('try-link').addEventListener('click', () => {
  call('clicked', 'desktop_open_official_link', { linkKey: ' dian-portal' });
});

main();
