#!/usr/bin/env python3
"""End-to-end checks of the desktop shell under a virtual X server.

Starts its own Xvfb, runs the real executable (built over the fixture page)
on fresh data directories, and drives it through WebKitWebDriver with
--automation, one driver process per session. A screenshot of the window is
kept under --artefacts.
"""

import argparse
import base64
import json
import os
import re
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time
import urllib.request

UUID = re.compile(r'^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$')
NOT_AUTHORIZED = 'El enlace solicitado no está autorizado.'


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    raise Failure('timed out waiting for ' + what)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class VirtualDisplay:
    def __enter__(self):
        read_end, write_end = os.pipe()
        # -noreset: an X server resets when its last client leaves, and a
        # program that connects during the reset is told it cannot open the
        # display. The checks start and stop copies one after the other.
        # The server's own messages are kept for a failure's report.
        self.log = tempfile.TemporaryFile(mode='w+')
        self.process = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=self.log)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        check(number, 'Xvfb did not start')
        self.display = ':' + number
        return self

    def state(self):
        """What the server said and whether it still answers, for a failure's report."""
        alive = self.process.poll() is None
        answers = subprocess.run(['xdpyinfo'], env={**os.environ, 'DISPLAY': self.display},
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        self.log.seek(0)
        said = self.log.read()[-600:].strip()
        return 'Xvfb %s, %s; it said: %s' % ('running' if alive else 'gone (%s)' % self.process.returncode,
                                             'answers' if answers else 'does not answer', said or 'nothing')

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(10)
        self.log.close()


def window_names(display):
    out = subprocess.run(['xwininfo', '-root', '-tree'], env={**os.environ, 'DISPLAY': display},
                         capture_output=True, text=True).stdout
    return re.findall(r'"([^"]*)"', out)


def main_windows(display):
    """[(id, geometry)] of the windows titled "Quarvel POS" (not the toolkit's 10x10 leader)."""
    out = subprocess.run(['xwininfo', '-root', '-tree'], env={**os.environ, 'DISPLAY': display},
                         capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r'\s*(0x[0-9a-f]+) "Quarvel POS": .*\)\s+(\d+x\d+\+\d+\+\d+)', line)
        if m and not m.group(2).startswith('10x10'):
            found.append((m.group(1), m.group(2)))
    return found


def main_window(display):
    windows = main_windows(display)
    return windows[0] if windows else None


def shell_env(display, data_home):
    env = {k: v for k, v in os.environ.items() if k not in ('WAYLAND_DISPLAY',)}
    env.update({'DISPLAY': display, 'XDG_DATA_HOME': data_home, 'GDK_BACKEND': 'x11',
                'NO_AT_BRIDGE': '1'})
    return env


def test_window_and_store(binary, display, tmp):
    """The plain start: the window appears and the store is private to its owner."""
    data_home = os.path.join(tmp, 'fresh-data')
    proc = subprocess.Popen([binary], env=shell_env(display, data_home),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        # 1440 x 900, centred on the 1920 x 1080 screen, no smaller than 1024 x 700.
        # The toolkit may map the window once before it applies its size.
        seen = []
        def sized_window():
            found = main_window(display)
            seen.append(found)
            return found if found and found[1] == '1440x900+240+90' else None
        try:
            window, _ = wait_for(sized_window, 60, 'the window "Quarvel POS"')
        except Failure:
            raise Failure('no 1440x900 window "Quarvel POS" centred on the screen; last seen: %s' % (seen[-1],))
        hints = subprocess.run(['xprop', '-id', window, 'WM_NORMAL_HINTS'], capture_output=True, text=True,
                               env={**os.environ, 'DISPLAY': display}).stdout
        check('minimum size: 1024 by 700' in hints, 'size hints: ' + hints)
        # The application icon reaches the window manager at 32 and 128 pixels.
        icon = subprocess.run(['xprop', '-id', window, '-notype', '_NET_WM_ICON'], capture_output=True, text=True,
                              env={**os.environ, 'DISPLAY': display}).stdout
        sizes = re.findall(r'Icon \((\d+) x (\d+)\)', icon)
        check(sorted(set(sizes), key=lambda s: int(s[0])) == [('32', '32'), ('128', '128')],
              'window icons: %s' % (sizes or icon[:200],))
        store_dir = os.path.join(data_home, 'com.quarvel.pos')
        store = os.path.join(store_dir, 'offline-core.sqlite3')
        mode = lambda path: stat.S_IMODE(os.stat(path).st_mode) if os.path.exists(path) else None
        # The store sets the mode right after SQLite has created the file.
        wait_for(lambda: mode(store) == 0o600, 30, 'the store file with mode 600 (now %s)' % mode(store))
        check(mode(store_dir) == 0o700, 'store directory mode %o' % mode(store_dir))
        check(proc.poll() is None, 'the shell ended on its own')
    finally:
        proc.terminate()
        proc.wait(20)


def test_second_copy(binary, display, tmp):
    """No single-instance guard: a second copy opens a second window on the same store."""
    data_home = os.path.join(tmp, 'shared-data')
    procs = []
    try:
        for _ in range(2):
            procs.append(subprocess.Popen([binary], env=shell_env(display, data_home),
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
            time.sleep(0.5)
        try:
            wait_for(lambda: len([w for w in main_windows(display) if w[1].startswith('1440x900')]) == 2
                     or any(p.poll() is not None for p in procs), 60, 'two windows "Quarvel POS"')
        except Failure:
            raise Failure('no two windows "Quarvel POS"; seen: %s' % (main_windows(display),))
        ended = [(p.returncode, p.stderr.read().decode(errors='replace')) for p in procs if p.poll() is not None]
        check(not ended, 'a copy ended on its own: %s' % (ended,))
    finally:
        for p in procs:
            p.terminate()
            p.wait(20)


def test_uncreatable_data_directory(binary, display, tmp):
    """A data directory that cannot be created ends start-up non-zero."""
    blocker = os.path.join(tmp, 'a-file')
    with open(blocker, 'w') as f:
        f.write('not a directory')
    proc = subprocess.run([binary], env=shell_env(display, blocker), capture_output=True, text=True,
                          timeout=60)
    check(proc.returncode != 0, 'exit status was 0')
    check('cannot initialize offline store: ' in proc.stderr, 'stderr: ' + proc.stderr)


def test_no_display(binary, tmp):
    """Without a display the shell says so and fails."""
    env = shell_env('', os.path.join(tmp, 'no-display'))
    del env['DISPLAY']
    proc = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=60)
    check(proc.returncode != 0, 'exit status was 0')
    check(proc.stderr.startswith('failed to run Quarvel POS desktop: cannot open display'),
          'stderr: ' + proc.stderr)


class WebDriver:
    """One WebKitWebDriver process and one session on it."""

    def __init__(self, binary, display, data_home):
        self.port = free_port()
        self.process = subprocess.Popen(['WebKitWebDriver', '--port=%d' % self.port],
                                        env=shell_env(display, data_home),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(self._ready, 30, 'WebKitWebDriver')
        caps = {'capabilities': {'alwaysMatch': {
            'webkitgtk:browserOptions': {'binary': binary, 'args': ['--automation']}}}}
        self.session = self.call('POST', '/session', caps)['sessionId']

    def _ready(self):
        try:
            return self.call('GET', '/status').get('ready')
        except OSError:
            return False

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request('http://127.0.0.1:%d%s' % (self.port, path), data=data,
                                     method=method, headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(req, timeout=60) as resp:
                return json.loads(resp.read() or b'{}').get('value')
        except urllib.error.HTTPError as e:
            raise Failure('%s %s: %s' % (method, path, e.read().decode(errors='replace')))

    def s(self, method, path, body=None):
        return self.call(method, '/session/%s%s' % (self.session, path), body)

    def script(self, source, *args):
        return self.s('POST', '/execute/sync', {'script': source, 'args': list(args)})

    def close(self, end_session=True):
        try:
            if end_session:
                self.call('DELETE', '/session/' + self.session)
        finally:
            self.process.terminate()
            self.process.wait(20)


def close_driver(driver, test_failed):
    # A failure to end the session must not hide the failure that came first.
    try:
        driver.close()
    except Failure:
        if not test_failed:
            raise


def test_page_through_the_channel(binary, display, tmp, artefacts):
    """The fixture page calls commands through the real channel and shows the answers."""
    driver = WebDriver(binary, display, os.path.join(tmp, 'driver-data'))
    failed = True
    try:
        check(driver.s('GET', '/url') == 'quarvel://app/index.html', 'url: %s' % driver.s('GET', '/url'))
        # Policy violations are reported as events of their own, so the page
        # may finish before the last of them has arrived.
        wanted = ('done', 'fetch-outside', 'image-outside')
        latest = {}
        def page_results():
            latest.update(driver.script('return window.__fixtureResults;') or {})
            return dict(latest) if all(k in latest for k in wanted) else None
        try:
            results = wait_for(page_results, 30, 'the fixture page')
        except Failure:
            raise Failure('the fixture page did not finish: %s' % latest)

        check(results['bridge'] == 'disponible', 'bridge: %s' % results['bridge'])
        device = results['device-id']
        check(device.startswith('ok: ') and UUID.match(json.loads(device[4:])), 'device id: ' + device)
        check(results['bad-link'] == 'error: ' + NOT_AUTHORIZED, 'bad link: ' + results['bad-link'])
        claim = results['claim-negative']
        check(claim.startswith('error: ') and 'desktop_offline_claim' in claim and 'limit' in claim,
              'claim -1: ' + claim)
        check(not results['claim-zero'].startswith('error: command'), 'claim 0: ' + results['claim-zero'])
        # Worker commands (Argon2id on a worker thread) reach the page too.
        grant, resume = results['grant'], results['resume']
        check(grant.startswith('ok: ') and json.loads(grant[4:])['tenantId'] ==
              '6f1c2a52-93a4-4d7e-9f51-0c6f3b1d2e10', 'grant: ' + grant)
        check(resume.startswith('ok: ') and json.loads(resume[4:])['userId'] ==
              'b0a4e7c9-1d2f-4a3b-8c5d-7e6f9a0b1c2d', 'resume: ' + resume)
        check(results['resume-wrong'].startswith('error: '), 'resume, wrong secret: ' + results['resume-wrong'])
        # The policy travels as a response header; WebKit enforces it.
        check(results['fetch-outside'].startswith('blocked by connect-src'),
              'outside fetch: %s' % results)
        check(results['image-outside'].startswith('blocked by img-src'), 'outside image: %s' % results)
        check(results['frame'] == 'refused: desktop command refused: the sender is not the application page',
              'frame: ' + results['frame'])
        # A file whose name has a space, requested percent-encoded.
        logo = driver.script("const i = document.getElementById('logo'); return i.complete && i.naturalWidth;")
        check(isinstance(logo, int) and logo > 0, 'logo not shown: %r' % logo)
        inline = driver.script("return document.getElementById('inline-script').textContent;")
        check(inline == 'bloqueado', 'inline script ran under the policy: ' + inline)

        # Real input: a click on the page's button.
        button = driver.s('POST', '/element', {'using': 'css selector', 'value': '#try-link'})
        element = list(button.values())[0]
        driver.s('POST', '/element/%s/click' % element, {})
        clicked = wait_for(lambda: (lambda t: t if t != 'sin clic' else None)(
            driver.script("return document.getElementById('clicked').textContent;")), 15, 'the click')
        check(clicked == 'error: ' + NOT_AUTHORIZED, 'click: ' + clicked)

        # The page cannot leave the application nor open windows.
        check(driver.script("return window.open('https://example.com/') === null;") is True,
              'window.open opened something')
        driver.script("window.location.href = 'https://example.com/'; return true;")
        time.sleep(1)
        check(driver.s('GET', '/url').startswith('quarvel://app/'), 'navigated away')

        check('Quarvel POS' in window_names(display), 'no window titled "Quarvel POS"')
        os.makedirs(artefacts, exist_ok=True)
        png = base64.b64decode(driver.s('GET', '/screenshot'))
        with open(os.path.join(artefacts, 'desktop-window.png'), 'wb') as f:
            f.write(png)
        check(png[:8] == b'\x89PNG\r\n\x1a\n', 'screenshot is not a PNG')

        failed = False
    finally:
        close_driver(driver, failed)


def test_local_storage_survives_a_restart(binary, display, tmp):
    """What the interface keeps in local storage is there after the next start."""
    data_home = os.path.join(tmp, 'storage-data')
    key = 'quarvel-pos:v1:e2e-probe'
    driver = WebDriver(binary, display, data_home)
    try:
        driver.script("localStorage.setItem(arguments[0], 'guardado'); return true;", key)
    finally:
        driver.close()
    driver = WebDriver(binary, display, data_home)
    try:
        value = driver.script('return localStorage.getItem(arguments[0]);', key)
        check(value == 'guardado', 'local storage after restart: %r' % value)
    finally:
        driver.close()


def test_print_panel(binary, display, tmp):
    """Printing answers as soon as the print panel has been asked for."""
    driver = WebDriver(binary, display, os.path.join(tmp, 'print-data'))
    try:
        wait_for(lambda: driver.script('return !!(window.__fixtureResults || {}).done;'), 30, 'the page')
        # The panel then stays open, under the user's control.
        driver.script("window.__printed = 'pendiente';"
                      "window.__QUARVEL_DESKTOP__.invoke('desktop_print_inventory_ticket', {})"
                      ".then((v) => { window.__printed = 'ok: ' + JSON.stringify(v); },"
                      "      (e) => { window.__printed = 'error: ' + e; });"
                      "return true;")
        printed = wait_for(lambda: (lambda p: p if p != 'pendiente' else None)(
            driver.script('return window.__printed;')), 15, 'the print answer')
        check(printed == 'ok: null', 'print: ' + printed)
        wait_for(lambda: 'Print' in window_names(display) or 'Imprimir' in window_names(display), 15,
                 'the print panel')
    finally:
        # An open panel keeps the window from closing through the session.
        driver.close(end_session=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--binary', required=True)
    parser.add_argument('--artefacts', required=True)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)

    passed = failed = 0
    tmp = tempfile.mkdtemp(prefix='qpos-desktop-e2e-')
    try:
        with VirtualDisplay() as x:
            tests = [
                ('window and store', lambda: test_window_and_store(binary, x.display, tmp)),
                ('second copy', lambda: test_second_copy(binary, x.display, tmp)),
                ('uncreatable data directory', lambda: test_uncreatable_data_directory(binary, x.display, tmp)),
                ('no display', lambda: test_no_display(binary, tmp)),
                ('page through the channel',
                 lambda: test_page_through_the_channel(binary, x.display, tmp, args.artefacts)),
                ('local storage survives a restart',
                 lambda: test_local_storage_survives_a_restart(binary, x.display, tmp)),
                ('print panel', lambda: test_print_panel(binary, x.display, tmp)),
            ]
            for name, test in tests:
                started = time.monotonic()
                try:
                    test()
                    passed += 1
                    print('PASS %s (%.1fs)' % (name, time.monotonic() - started), flush=True)
                except Exception as e:  # every failure is reported, the run goes on
                    failed += 1
                    print('FAIL %s: %s' % (name, e), flush=True)
                    if 'display' in str(e) or 'window' in str(e):
                        print('     display %s: %s' % (x.display, x.state()), flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
