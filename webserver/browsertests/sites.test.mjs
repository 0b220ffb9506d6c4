// Links and forms on another site (a portal on localhost) that lead to the
// server on 127.0.0.1: where each lands, in how many requests, and that the
// dashboards open in the browser's other tabs stay open.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';

import {
  closeAll, launchBrowser, loadPlaywright, prepareDemo, prepareFolders, programPaths, reportMissingBrowser, startServer,
} from './fixture.mjs';
import { linkLoginPath, loginStamp } from './linkLogin.mjs';
import { formLogin, newTab, openDashboard } from './pages.mjs';

const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

// A portal on localhost serving the pages the tests put up, by path.
async function startPortal() {
  const pages = new Map();
  const portal = http.createServer((request, answer) => {
    const body = pages.get(request.url);
    answer.writeHead(body ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
    answer.end(body ?? 'not found');
  });
  await new Promise((resolve) => portal.listen(0, 'localhost', resolve));
  const base = `http://localhost:${portal.address().port}`;
  return {
    base,
    close: () => new Promise((resolve) => {
      portal.close(resolve);
      portal.closeAllConnections();
    }),
    // A page with one link to that address; answers its address.
    link(name, href) {
      pages.set(`/${name}`, `<!DOCTYPE html><html><body><a id="go" href="${escapeHtml(href)}">go</a></body></html>`);
      return `${base}/${name}`;
    },
    // A page that posts a form to that address as soon as it loads.
    autoPost(name, action, fields) {
      const inputs = Object.entries(fields)
        .map(([k, v]) => `<input type="hidden" name="${escapeHtml(k)}" value="${escapeHtml(v)}">`).join('');
      pages.set(`/${name}`, `<!DOCTYPE html><html><body><form id="f" method="post" action="${escapeHtml(action)}">` +
        `${inputs}</form><script>document.getElementById('f').submit();</script></body></html>`);
      return `${base}/${name}`;
    },
  };
}

// The server's documents the tab asks for while the action leads it to a
// page of the server: each redirect hop is one more.
async function serverRequests(page, serverBase, action) {
  const seen = [];
  const record = (request) => {
    if (request.isNavigationRequest() && request.url().startsWith(`${serverBase}/`)) seen.push(request.url());
  };
  page.on('request', record);
  try {
    await Promise.all([page.waitForURL((url) => url.href.startsWith(`${serverBase}/`), { waitUntil: 'load' }), action()]);
  } finally {
    page.off('request', record);
  }
  return seen;
}

const playwright = await loadPlaywright();
if (playwright.missing) {
  reportMissingBrowser(test, playwright.missing);
} else {
  describe('links and forms from another site', () => {
    let folders, server, portal, context, password;

    before(async () => {
      const paths = programPaths();
      folders = prepareFolders(paths, []);
      password = prepareDemo(paths, folders, 'demo');
      server = await startServer(paths, folders);
      portal = await startPortal();
      context = await launchBrowser(playwright.chromium, folders);
    });

    after(async () => {
      await portal?.close();
      await closeAll(context, server, folders);
    });

    const shows = async (page, selector) => page.locator(selector).isVisible();

    test('a link lands where it points within two requests and the open dashboard stays open', async () => {
      const dashboard = await newTab(context);
      await formLogin(dashboard, server.base, 'demo', password);
      await openDashboard(dashboard, 'Products');
      const dashboardAddress = dashboard.url();

      // A session of another browser: its address leads this one to a login page of its own.
      const elsewhere = await fetch(`${server.base}/`, { redirect: 'manual' });
      const othersSession = new URL(elsewhere.headers.get('location'), server.base).href;

      const cases = [
        { name: 'link-login', href: () => server.base + linkLoginPath('demo', password, loginStamp(new Date())),
          lands: '#pList' },
        { name: 'start', href: () => `${server.base}/`, lands: '#eUserName' },
        { name: 'session', href: () => othersSession, lands: '#eUserName' },
      ];
      const tab = await newTab(context);
      for (const c of cases) {
        await tab.goto(portal.link(c.name, c.href()));
        const requests = await serverRequests(tab, server.base, () => tab.click('#go'));
        assert.ok(requests.length >= 1 && requests.length <= 2, `${c.name}: ${requests.join(' -> ')}`);
        assert.ok(await shows(tab, c.lands), `${c.name} lands on ${c.lands}: ${tab.url()}`);
        assert.ok(tab.url().startsWith(`${server.base}/s/`), tab.url());
      }
      assert.deepEqual(tab.alerts, []);

      await dashboard.reload({ waitUntil: 'load' });
      assert.equal(dashboard.url(), dashboardAddress);
      assert.match(await dashboard.textContent('#lblHeader'), /^Products - /, 'the dashboard is still open');
      await tab.close();
      await dashboard.close();
    });

    test('a form posted from another site changes nothing', async () => {
      const dashboard = await newTab(context);
      await formLogin(dashboard, server.base, 'demo', password);
      await openDashboard(dashboard, 'Products');
      const dashboardAddress = dashboard.url();
      const serial = await dashboard.getAttribute('input[name="_serial"]', 'value');

      // A click on the dashboard's logo, which would lead back to the list.
      const tab = await newTab(context);
      const requests = await serverRequests(tab, server.base, () => tab.goto(portal.autoPost('post', dashboardAddress,
        { _serial: serial, _control: 'IWImage1', _event: 'click', _arg: '' })));
      assert.equal(requests.length, 1, requests.join(' -> '));
      assert.match(await tab.textContent('body'), /The form was not sent/);

      await dashboard.reload({ waitUntil: 'load' });
      assert.equal(dashboard.url(), dashboardAddress);
      assert.match(await dashboard.textContent('#lblHeader'), /^Products - /, 'still the dashboard, not the list');
      assert.equal(await dashboard.locator('.vw-notice').count(), 0);
      await tab.close();
      await dashboard.close();
    });

    test('a client without cookies gets a page after at most one redirect', async () => {
      const addresses = [
        `${server.base}/`,
        server.base + linkLoginPath('demo', password, loginStamp(new Date())),
        `${server.base}/s/0123456789abcdef0123456789abcdef/`,
      ];
      for (const address of addresses) {
        let answer = await fetch(address, { redirect: 'manual' });
        let redirects = 0;
        while (answer.status === 303 && redirects <= 1) {
          redirects++;
          answer = await fetch(new URL(answer.headers.get('location'), address), { redirect: 'manual' });
        }
        assert.equal(answer.status, 200, `${address}: ${redirects} redirects`);
        assert.ok(redirects <= 1, address);
        assert.match(await answer.text(), /Cookies are needed/);
      }
    });
  });
}
