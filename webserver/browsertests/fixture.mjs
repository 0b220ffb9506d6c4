// The world the browser tests run in: a temporary server folder with the built
// samples, a common application-data folder with the settings and users files,
// the real web server on a free loopback port, and Chromium driven by Playwright.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const chromiumPath = '/usr/bin/chromium';

// Playwright and Chromium, or the reason they cannot be used.
export async function loadPlaywright() {
  if (!fs.existsSync(path.join(here, 'node_modules', 'playwright-core'))) {
    return { missing: `playwright-core is not installed in ${here}/node_modules: run scripts/setup ` +
      `(or "npm ci" in ${here})` };
  }
  if (!fs.existsSync(chromiumPath)) return { missing: `Chromium is not installed at ${chromiumPath}` };
  const { chromium } = await import('playwright-core');
  return { chromium };
}

// Without Playwright or Chromium: a failing test when servers are required,
// else a skipped one.
export function reportMissingBrowser(test, missing) {
  if (process.env.VORNAL_REQUIRE_SERVERS === '1') {
    test('the browser test driver is installed', () => { throw new Error(missing); });
  } else {
    test('browser tests', { skip: missing }, () => {});
  }
}

// Paths handed over by CTest.
export function programPaths() {
  const names = ['VORNAL_SERVER_PROGRAM', 'VORNAL_PREPARE_DEMO', 'VORNAL_WEB_USER', 'VORNAL_SAMPLES_FOLDER'];
  const unset = names.filter((n) => !process.env[n]);
  if (unset.length) throw new Error(`Run these tests through CTest: ${unset.join(', ')} not set`);
  return {
    server: process.env.VORNAL_SERVER_PROGRAM,
    prepareDemo: process.env.VORNAL_PREPARE_DEMO,
    webUser: process.env.VORNAL_WEB_USER,
    samples: process.env.VORNAL_SAMPLES_FOLDER,
  };
}

// A fresh root with Samples/ (the built samples and the extra fixtures),
// appdata/ (the common application-data folder) and the server's other folders.
export function prepareFolders(paths, extraDashboards) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vornal-browser-'));
  const samples = path.join(root, 'Samples');
  fs.mkdirSync(samples);
  for (const name of fs.readdirSync(paths.samples)) {
    if (name.endsWith('.vdash') || ['sales.db', 'Sales.volap', 'sales.cube'].includes(name)) fs.copyFileSync(path.join(paths.samples, name), path.join(samples, name));
  }
  for (const file of extraDashboards) fs.copyFileSync(file, path.join(samples, path.basename(file)));
  for (const folder of ['appdata', 'documents', 'config', 'temp']) fs.mkdirSync(path.join(root, folder));
  return { root, samples, appdata: path.join(root, 'appdata'), shared: path.join(root, 'appdata', 'VornalDashboard') };
}

export function folderEnvironment(folders) {
  return {
    VORNAL_COMMON_APPDATA: folders.appdata,
    VORNAL_DOCUMENTS: path.join(folders.root, 'documents'),
    VORNAL_USER_APPDATA: path.join(folders.root, 'config'),
    VORNAL_TEMP: path.join(folders.root, 'temp'),
  };
}

// Settings file and a user who sees every dashboard; answers the password.
export function prepareDemo(paths, folders, userName) {
  const env = { ...process.env, ...folderEnvironment(folders) };
  execFileSync(paths.prepareDemo, [folders.samples, '8080'], { env, stdio: 'pipe' });
  return execFileSync(paths.webUser, ['--all', '--random-password', userName], { env, encoding: 'utf8' }).trim();
}

// A user who sees only the dashboards named.
export function addWebUser(paths, folders, userName, password, dashboards) {
  const env = { ...process.env, ...folderEnvironment(folders) };
  execFileSync(paths.webUser, [userName, ...dashboards], { env, input: `${password}\n`, stdio: 'pipe' });
}

// Starts the server on a port of its own choosing and waits for its
// "serves on" line; extraEnv adds to its environment.
export async function startServer(paths, folders, extraEnv = {}) {
  const child = spawn(paths.server, ['--port', '0'], {
    env: { ...process.env, ...folderEnvironment(folders), VORNAL_LISTEN_ADDRESS: '127.0.0.1', ...extraEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`The server did not start within 30 s:\n${output}`)), 30000);
    const read = (chunk) => {
      output += chunk;
      const m = /serves on [^\s:]+:(\d+)/.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`The server stopped while starting (exit ${code}):\n${output}`));
    });
  });
  child.removeAllListeners('exit');
  const base = `http://127.0.0.1:${port}`;
  const answer = await fetch(`${base}/`, { redirect: 'manual' });
  if (answer.status !== 303) throw new Error(`The server answers ${answer.status} instead of a new session`);
  return { child, base, output: () => output };
}

export async function stopServer(server) {
  if (!server || server.child.exitCode !== null) return;
  const exited = new Promise((resolve) => server.child.once('exit', resolve));
  server.child.kill('SIGTERM');
  const timer = setTimeout(() => server.child.kill('SIGKILL'), 10000);
  await exited;
  clearTimeout(timer);
}

// Closes the browser, stops the server (saying so when it had stopped early)
// and removes the folders.
export async function closeAll(context, server, folders) {
  await context?.close();
  if (server && server.child.exitCode !== null) console.error(`The server stopped early:\n${server.output()}`);
  await stopServer(server);
  if (folders) fs.rmSync(folders.root, { recursive: true, force: true });
}

export async function launchBrowser(chromium, folders) {
  const profile = fs.mkdtempSync(path.join(folders.root, 'profile-'));
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport: { width: 1280, height: 1000 },
    // The tests' own https server has a certificate made on the spot.
    ignoreHTTPSErrors: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}
