// What a browser sees of the web dashboard server: login (form, link and
// redirect), the dashboard lists, the sample dashboards with every kind of
// panel, filter refreshes, navigation, session expiry and the escaping of
// values from files and databases.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  addWebUser, closeAll, launchBrowser, loadPlaywright, prepareDemo, prepareFolders, programPaths, reportMissingBrowser, startServer,
  stopServer,
} from './fixture.mjs';
import { linkLoginPath, loginStamp, scramble } from './linkLogin.mjs';
import {
  formLogin, newTab, openDashboard, pictureDigest, picturePixels, pictures, posting, readDashboardFile, visibleTexts,
  stepTimeout, visit,
} from './pages.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const markupDashboard = path.join(here, 'fixtures', 'Markup.vdash');
const detailsDashboard = path.join(here, 'fixtures', 'Details.vdash');
const markupValue = '<img src=x onerror=alert(1)>';
const wrongLogin = 'Wrong username or password';
const resyncWarning = 'The page was out of date and has been reloaded.';
const expiredNotice = 'Your session has expired. A new session has been started.';
// The server's setting for the idle time of a session, in seconds.
const sessionTimeoutVariable = 'VORNAL_SESSION_TIMEOUT_SECONDS';

const playwright = await loadPlaywright();
if (playwright.missing) {
  reportMissingBrowser(test, playwright.missing);
} else {
  describe('web dashboard server in a browser', () => {
    let paths, folders, server, context, demoPassword;
    const clerk = { name: 'clerk', password: 'Clerk-Pass-42', dashboards: ['regions.VDASH'] };

    before(async () => {
      paths = programPaths();
      folders = prepareFolders(paths, [markupDashboard, detailsDashboard]);
      demoPassword = prepareDemo(paths, folders, 'demo');
      addWebUser(paths, folders, clerk.name, clerk.password, clerk.dashboards);
      server = await startServer(paths, folders);
      context = await launchBrowser(playwright.chromium, folders);
    });

    after(() => closeAll(context, server, folders));

    const listShown = async (page) => (await page.locator('#pList').isVisible()) &&
      !(await page.locator('#pLogin').isVisible());

    describe('login form', () => {
      const cases = [
        { title: 'right user and password', user: 'demo', password: () => demoPassword, list: true },
        { title: 'user name in other case', user: 'DEMO', password: () => demoPassword, list: true },
        { title: 'password in other case', user: 'demo', password: () => swapCase(demoPassword), list: false },
        { title: 'wrong password', user: 'demo', password: () => 'nope', list: false },
        { title: 'unknown user', user: 'nobody', password: () => demoPassword, list: false },
      ];
      for (const c of cases) {
        test(c.title, async () => {
          const page = await newTab(context);
          await formLogin(page, server.base, c.user, c.password());
          assert.equal(await listShown(page), c.list);
          assert.equal(await page.locator('#lblError').isVisible(), !c.list);
          if (!c.list) {
            assert.equal((await page.textContent('#lblError')).trim(), wrongLogin);
            assert.ok(await page.locator('#eUserName').isVisible(), 'the login form stays');
          }
          assert.deepEqual(page.alerts, []);
          await page.close();
        });
      }

      test('Enter in the password field logs in, with a new session id', async () => {
        const page = await newTab(context);
        await visit(page, `${server.base}/`);
        const before = page.url();
        await page.fill('#eUserName', 'demo');
        await page.fill('#ePassword', demoPassword);
        await posting(page, () => page.press('#ePassword', 'Enter'));
        assert.ok(await listShown(page));
        assert.notEqual(page.url(), before, 'the session id is renewed at login');
        await page.close();
      });
    });

    describe('link login', () => {
      const minutes = (n) => new Date(Date.now() + n * 60000);
      const cases = [
        { title: 'scrambled password and current stamp', password: () => demoPassword, at: 0, shows: 'list' },
        { title: 'stamp three minutes old', password: () => demoPassword, at: -3, shows: 'list' },
        { title: 'wrong password', password: () => 'nope', at: 0, shows: 'error' },
        { title: 'stamp ten minutes old', password: () => demoPassword, at: -10, shows: 'form' },
        { title: 'stamp ten minutes ahead', password: () => demoPassword, at: 10, shows: 'form' },
      ];
      for (const c of cases) {
        test(c.title, async () => {
          const page = await newTab(context);
          await visit(page, server.base + linkLoginPath('demo', c.password(), loginStamp(minutes(c.at))));
          assert.equal(await listShown(page), c.shows === 'list');
          assert.equal(await page.locator('#lblError').isVisible(), c.shows === 'error');
          if (c.shows === 'form') assert.ok(await page.locator('#eUserName').isVisible());
          assert.deepEqual(page.alerts, []);
          await page.close();
        });
      }

      test('the address after a link login can be reloaded', async () => {
        const page = await newTab(context);
        await visit(page, server.base + linkLoginPath('demo', demoPassword, loginStamp(new Date())));
        assert.ok(await listShown(page));
        const address = page.url();
        await page.reload({ waitUntil: 'load' });
        assert.equal(page.url(), address);
        assert.ok(await listShown(page), 'the reloaded page is still the list');
        assert.equal(await page.locator('.vw-notice').count(), 0);
        await page.close();
      });

      test('an unscrambled password is refused', async () => {
        const page = await newTab(context);
        const key = scramble(loginStamp(new Date()));
        await visit(page, `${server.base}/?username=demo&password=${encodeURIComponent(demoPassword)}&key=${key}`);
        assert.ok(await page.locator('#lblError').isVisible());
        assert.equal(await listShown(page), false);
        await page.close();
      });
    });

    describe('dashboard lists', () => {
      const allFiles = () => fs.readdirSync(folders.samples).filter((f) => f.endsWith('.vdash'))
        .sort((a, b) => a.toLowerCase().localeCompare(b.toLowerCase()));
      const linkText = (file) =>
        `${path.basename(file, '.vdash')} - ${readDashboardFile(path.join(folders.samples, file)).description}`;

      test('a user with every dashboard sees each file of the folder in order', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        const links = await page.locator('#pList a').evaluateAll((as) =>
          as.map((a) => ({ id: a.id, text: a.textContent, top: a.style.top })));
        assert.deepEqual(links, allFiles().map((file, n) =>
          ({ id: `lblDashboard${n}`, text: linkText(file), top: `${80 + 30 * n}px` })));
        assert.equal(await page.textContent('#lblHeader'), 'Select dashboard');
        await page.close();
      });

      test('a user with a list sees only its files, named by their place in the folder', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, clerk.name, clerk.password);
        const position = allFiles().findIndex((f) => f.toLowerCase() === clerk.dashboards[0].toLowerCase());
        const links = await page.locator('#pList a').evaluateAll((as) =>
          as.map((a) => ({ id: a.id, top: a.style.top })));
        assert.deepEqual(links, [{ id: `lblDashboard${position}`, top: '80px' }]);
        await openDashboard(page, 'Regions');
        assert.match(await page.textContent('#lblHeader'), /^Regions - /);
        await page.close();
      });
    });

    describe('sample dashboards', () => {
      const samples = ['SalesOverview', 'Regions', 'Products'];
      for (const name of samples) {
        test(`${name} shows every panel with its caption and contents`, async () => {
          const file = readDashboardFile(path.join(folders.samples, `${name}.vdash`));
          const page = await newTab(context);
          await formLogin(page, server.base, 'demo', demoPassword);
          await openDashboard(page, name);
          assert.equal(await page.textContent('#lblHeader'), `${name} - ${file.description}`);
          assert.ok(file.panels.length > 0);
          for (const panel of file.panels) await checkPanel(page, panel);
          const unloaded = (await pictures(page)).filter((p) => !p.loaded);
          assert.deepEqual(unloaded, [], 'every picture loads');
          assert.deepEqual(page.alerts, []);
          if (name === 'SalesOverview' && process.env.VORNAL_BROWSER_SCREENSHOT) {
            await page.screenshot({ path: process.env.VORNAL_BROWSER_SCREENSHOT, fullPage: true });
          }
          await page.close();
        });
      }

      test('the grid pages through its rows', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        await openDashboard(page, 'Regions');
        const grid = '#Dashboard4FrameGrid';
        const pager = (caption) => page.locator(`${grid} .vw-pager`).getByRole('button', { name: caption, exact: true });
        const rows = () => page.locator(`${grid} tbody tr`).allInnerTexts();
        const current = () => page.textContent(`${grid} .vw-pager .vw-current`);
        // The frame is 330 - 20 - 24 = 286 pixels high: 10 rows of 21 a page
        // below the titles, with the pager and a scroll bar's room.
        const first = await rows();
        assert.equal(first.length, 10);
        assert.equal(await current(), '1');
        assert.ok(await pager('<<').isDisabled());
        assert.ok(await pager('<').isDisabled());

        await posting(page, () => pager('>').click());
        const second = await rows();
        assert.equal(await current(), '2');
        assert.equal(second.length, 10);
        assert.notDeepEqual(second, first);

        await posting(page, () => pager('>>').click());
        assert.ok(await pager('>').isDisabled());
        assert.ok(await pager('>>').isDisabled());
        assert.ok((await rows()).length <= 10);

        await posting(page, () => pager('<<').click());
        assert.equal(await current(), '1');
        assert.deepEqual(await rows(), first);
        await page.close();
      });

      test('Refresh redraws the panels that use the changed variable and no other', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        await openDashboard(page, 'Regions');
        // Dashboard2: bars of the year; 3: pie of the year; 4: orders of a
        // region from a day; 5: text of a region and a year.
        const steps = [
          { change: () => page.selectOption('#ComboRegion', { label: 'North' }),
            changed: ['Dashboard4', 'Dashboard5'], same: ['Dashboard2', 'Dashboard3'] },
          { change: () => page.selectOption('#ComboSalesYear', { label: '2023' }),
            changed: ['Dashboard2', 'Dashboard3', 'Dashboard5'], same: ['Dashboard4'] },
          { change: () => page.fill('#DatePickerFromDate', '2024-12-20'),
            changed: ['Dashboard4'], same: ['Dashboard2', 'Dashboard3', 'Dashboard5'] },
        ];
        let state = await panelStates(page);
        for (const step of steps) {
          await step.change();
          await posting(page, () => page.click('#RefreshButtonDashboard1Frame'));
          assert.deepEqual(page.alerts, []);
          const next = await panelStates(page);
          for (const name of step.changed) assert.notDeepEqual(next[name], state[name], `${name} changes`);
          for (const name of step.same) assert.deepEqual(next[name], state[name], `${name} stays`);
          state = next;
        }
        // The editors keep what was applied, and the panels show it.
        assert.equal(await page.locator('#ComboRegion option:checked').textContent(), 'North');
        assert.equal(await page.locator('#ComboSalesYear option:checked').textContent(), '2023');
        assert.equal(await page.inputValue('#DatePickerFromDate'), '2024-12-20');
        assert.equal(await page.textContent('#Dashboard2DescriptionLabel'), 'Revenue and target in 2023');
        const regions = await page.locator('#Dashboard4FrameGrid tbody tr td:nth-child(2)').allTextContents();
        assert.ok(regions.length > 0 && regions.every((r) => r === 'North'), regions.join());
        const dates = await page.locator('#Dashboard4FrameGrid tbody tr td:nth-child(1)').allTextContents();
        assert.ok(dates.every((d) => d >= '2024-12-20'), dates.join());
        await page.close();
      });
    });

    describe('navigation', () => {
      test('the logo leads back to the list', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        await openDashboard(page, 'Products');
        await posting(page, () => page.click('#IWImage1'));
        assert.ok(await listShown(page));
        await openDashboard(page, 'SalesOverview');
        assert.match(await page.textContent('#lblHeader'), /^SalesOverview - /);
        await page.close();
      });

      test('Back shows the page the session is on, which still answers', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        await openDashboard(page, 'Products');
        await page.goBack({ waitUntil: 'load' });
        assert.match(await page.textContent('#lblHeader'), /^Products - /);
        await posting(page, () => page.click('#IWImage1'));
        assert.ok(await listShown(page));
        assert.equal(await page.locator('.vw-notice').count(), 0);
        await page.close();
      });

      test('a click on a kept copy of an older page reloads the current one with a warning', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        const listCopy = await page.content();
        await openDashboard(page, 'Products');
        // Back to the copy a browser keeps of the list.
        await page.route(page.url(), (route) => route.request().method() === 'GET'
          ? route.fulfill({ contentType: 'text/html', body: listCopy }) : route.continue(), { times: 1 });
        await page.goBack({ waitUntil: 'load' });
        assert.ok(await listShown(page));
        await posting(page, () => page.click('#pList a:text-matches("^Regions - ")'));
        assert.deepEqual(await visibleTexts(page, '.vw-notice'), [resyncWarning]);
        assert.match(await page.textContent('#lblHeader'), /^Products - /, 'the current page, not the clicked link');
        await posting(page, () => page.click('#IWImage1'));
        assert.ok(await listShown(page), 'the reloaded page answers');
        assert.equal(await page.locator('.vw-notice').count(), 0);
        await page.close();
      });

      test('a second tab of the same session makes the first one out of date', async () => {
        const first = await newTab(context);
        await formLogin(first, server.base, 'demo', demoPassword);
        const second = await newTab(context);
        await visit(second, first.url());
        await openDashboard(second, 'Regions');
        await posting(first, () => first.click('#pList a:text-matches("^Products - ")'));
        assert.deepEqual(await visibleTexts(first, '.vw-notice'), [resyncWarning]);
        assert.match(await first.textContent('#lblHeader'), /^Regions - /);
        await first.close();
        await second.close();
      });
    });

    describe('loading indicator', () => {
      test('covers the page while a post is on its way', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        assert.equal(await page.locator('.vw-loading').count(), 0);
        // The page reports the indicator itself: Playwright's own queries
        // would wait for the navigation that the held post keeps open.
        let reported;
        const shown = new Promise((resolve) => { reported = resolve; });
        await page.exposeFunction('vwLoadingShown', (text) => reported(text));
        await page.evaluate(() => new MutationObserver(() => {
          const e = document.querySelector('.vw-loading');
          if (e && e.checkVisibility()) window.vwLoadingShown(e.textContent);
        }).observe(document.body, { childList: true }));
        let release;
        const held = new Promise((resolve) => { release = resolve; });
        await page.route(page.url(), async (route) => {
          if (route.request().method() === 'POST') await held;
          await route.continue();
        });
        await page.locator('#pList a:text-matches("^Regions - ")').click({ noWaitAfter: true });
        const timeout = new Promise((resolve) => setTimeout(() => resolve('not shown in time'), stepTimeout).unref());
        assert.equal(await Promise.race([shown, timeout]), 'Loading...');
        await posting(page, async () => release());
        assert.match(await page.textContent('#lblHeader'), /^Regions - /);
        assert.equal(await page.locator('.vw-loading').count(), 0);
        await page.close();
      });
    });

    describe('redirect file', () => {
      let target, targetUrl;
      const redirectFile = () => path.join(folders.shared, 'Redirect.ini');
      before(async () => {
        target = http.createServer((req, res) => res.end(`<title>Portal</title>portal ${req.url}`));
        await new Promise((resolve) => target.listen(0, '127.0.0.1', resolve));
        targetUrl = `http://127.0.0.1:${target.address().port}/portal`;
      });
      after(async () => {
        fs.rmSync(redirectFile(), { force: true });
        await new Promise((resolve) => target.close(resolve));
      });

      test('the login page shows only the link, which leads to its address', async () => {
        fs.writeFileSync(redirectFile(), `[Settings]\r\nCaption=Continue to the portal\r\nLink=${targetUrl}\r\n`);
        const page = await newTab(context);
        await visit(page, `${server.base}/`);
        assert.equal(await page.textContent('#lblPreusmeri'), 'Continue to the portal');
        for (const id of ['#eUserName', '#ePassword', '#btnLogin', '#IWLabel1', '#IWLabel2']) {
          assert.equal(await page.locator(id).isVisible(), false, `${id} is hidden`);
        }
        await posting(page, () => page.click('#lblPreusmeri'));
        assert.equal(page.url(), targetUrl);
        assert.equal(await page.textContent('body'), 'portal /portal');
        await page.close();
      });

      test('link login still works', async () => {
        fs.writeFileSync(redirectFile(), `[Settings]\r\nCaption=Portal\r\nLink=${targetUrl}\r\n`);
        const page = await newTab(context);
        await visit(page, server.base + linkLoginPath('demo', demoPassword, loginStamp(new Date())));
        assert.ok(await listShown(page));
        await page.close();
      });

      test('a link that is no web address is refused', async () => {
        fs.writeFileSync(redirectFile(), '[Settings]\r\nCaption=Portal\r\nLink=javascript:alert(5)\r\n');
        const page = await newTab(context);
        await visit(page, `${server.base}/`);
        const before = page.url();
        await posting(page, () => page.click('#lblPreusmeri'));
        assert.equal(page.url(), before);
        assert.deepEqual(page.alerts, ['The redirect link must be an http or https address.']);
        await page.close();
      });
    });

    describe('session expiry', () => {
      const help = () => execFileSync(paths.server, ['--help'], { encoding: 'utf8' });
      test('an idle session ends and the next click starts a new one', async (t) => {
        if (!help().includes(sessionTimeoutVariable)) {
          t.skip(`the server has no setting for the session timeout; it needs ${sessionTimeoutVariable} ` +
            '(read into ServerConfig::sessionTimeout by TIWServerController, named in --help)');
          return;
        }
        const shortLived = await startServer(paths, folders, { [sessionTimeoutVariable]: '2' });
        try {
          const page = await newTab(context);
          await formLogin(page, shortLived.base, 'demo', demoPassword);
          const expired = page.url();
          await new Promise((resolve) => setTimeout(resolve, 3500));
          await posting(page, () => page.click('#pList a:text-matches("^Regions - ")'));
          assert.notEqual(page.url(), expired);
          assert.deepEqual(await visibleTexts(page, '.vw-notice'), [expiredNotice]);
          assert.ok(await page.locator('#eUserName').isVisible(), 'the new session starts at the login form');
          await page.close();
        } finally {
          await stopServer(shortLived);
        }
      });
    });

    describe('values from files and databases', () => {
      test('markup in a description, a caption, a grid cell and a text value shows as text', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        const description = readDashboardFile(markupDashboard).description;
        assert.ok(await page.locator('#pList a', { hasText: `Markup - ${description}` }).isVisible());
        await openDashboard(page, 'Markup');
        assert.equal(await page.textContent('#lblHeader'), `Markup - ${description}`);
        assert.equal(await page.textContent('#Dashboard1TopLabel'), '<img src=x onerror=alert(2)> in a caption');
        assert.deepEqual(await page.locator('#Dashboard1FrameGrid tbody td').allTextContents(), [markupValue]);
        // The text item's own HTML takes effect; the value inside it does not.
        assert.equal(await page.textContent('#authored'), '<img src=x onerror=alert(4)>');
        assert.equal(await page.locator('img[src="x"], [onerror]').count(), 0);
        assert.ok(await page.getByText(markupValue, { exact: true }).isVisible());
        await page.waitForTimeout(300);
        assert.deepEqual(page.alerts, [], 'no script of a value ran');
        await page.close();
      });
    });

    describe('page details', () => {
      const unreadable = () => path.join(folders.samples, 'Unreadable.vdash');
      before(() => fs.writeFileSync(unreadable(), 'this is not a dashboard'));
      after(() => fs.rmSync(unreadable(), { force: true }));

      const openDetails = async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        page.alerts.length = 0; // the unreadable file's alert, looked at below
        await openDashboard(page, 'Details');
        return page;
      };

      test('a file that cannot be read is listed greyed with its error and does not open', async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        assert.equal(page.alerts.length, 1);
        assert.match(page.alerts[0], /^Unreadable\.vdash: ./);
        const entry = page.locator('#pList [id^="lblDashboard"]', { hasText: /^Unreadable - / });
        const shown = await entry.evaluate((e) => ({ tag: e.tagName, colour: getComputedStyle(e).color, text: e.textContent }));
        assert.equal(shown.tag, 'DIV', 'not a link');
        assert.equal(shown.colour, 'rgb(128, 128, 128)');
        assert.equal(shown.text, `Unreadable - ${page.alerts[0].slice('Unreadable.vdash: '.length)}`);
        const before = page.url();
        await entry.click();
        await page.waitForTimeout(300);
        assert.equal(page.url(), before);
        assert.ok(await listShown(page), 'nothing opened');
        await openDashboard(page, 'Details');
        assert.match(await page.textContent('#lblHeader'), /^Details - /, 'the other files still open');
        await page.close();
      });

      test('a long caption and a two-line description show every word above the frame', async () => {
        const page = await openDetails();
        const file = readDashboardFile(detailsDashboard);
        assert.equal(await page.textContent('#Dashboard1TopLabel'), file.panels[0].caption);
        const frame = await page.locator('#Dashboard1Frame').boundingBox();
        for (const label of ['#Dashboard1TopLabel', '#Dashboard1DescriptionLabel']) {
          const shown = await page.locator(label).evaluate((e) => {
            const range = document.createRange();
            range.selectNodeContents(e);
            const box = e.getBoundingClientRect();
            return {
              clipped: e.scrollHeight > e.clientHeight || e.scrollWidth > e.clientWidth,
              lines: new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size,
              textBottom: Math.max(...[...range.getClientRects()].map((r) => r.bottom)),
              bottom: box.bottom + window.scrollY,
            };
          });
          assert.equal(shown.clipped, false, `${label} shows all of its text`);
          assert.ok(shown.lines >= 2, `${label} takes ${shown.lines} lines`);
          assert.ok(shown.bottom <= frame.y, `${label} ends at ${shown.bottom}, above the frame at ${frame.y}`);
          assert.ok(shown.textBottom <= frame.y, `${label}'s text ends above the frame`);
        }
        assert.match(await page.innerText('#Dashboard1DescriptionLabel'),
          /^Red needle: orders of 2024\.\nBlue needle: orders of 2023, shop open from 08:30\.$/);
        assert.deepEqual(page.alerts, []);
        await page.close();
      });

      test('the pie takes at least half of its picture\'s smaller side', async (t) => {
        const page = await openDetails();
        const { width, height, data } = await picturePixels(page, '#Dashboard2FrameIWChart');
        // The slices are the only strongly coloured pixels besides the legend's swatches.
        const coloured = (x, y) => {
          const i = 4 * (y * width + x);
          return Math.max(data[i], data[i + 1], data[i + 2]) - Math.min(data[i], data[i + 1], data[i + 2]) > 80;
        };
        const anyIn = (from, to, test) => {
          for (let k = from; k <= to; k++) if (test(k)) return true;
          return false;
        };
        // The widest run of columns with colour is the pie; the swatches stand apart.
        let best = [0, -1];
        for (let x = 0; x < width; x++) {
          const start = x;
          while (x < width && anyIn(0, height - 1, (y) => coloured(x, y))) x++;
          if (x - start > best[1] - best[0] + 1) best = [start, x - 1];
        }
        const rows = [...Array(height).keys()].filter((y) => anyIn(best[0], best[1], (x) => coloured(x, y)));
        const measured = { size: [width, height], across: best[1] - best[0] + 1, down: rows[rows.length - 1] - rows[0] + 1 };
        assert.deepEqual(measured.size, [390, 300]);
        assert.ok(Math.abs(measured.across - measured.down) <= 4, `a round pie: ${measured.across} x ${measured.down}`);
        assert.ok(measured.across >= 150, `the pie is ${measured.across} pixels across`);
        t.diagnostic(`the pie is drawn ${measured.across} x ${measured.down} pixels in a 390 x 300 picture`);
        await page.close();
      });

      test('the horizontal bars carry their category names', async () => {
        const page = await openDetails();
        const { width, height, data } = await picturePixels(page, '#Dashboard3FrameIWChart');
        const teal = (i) => data[i] < 40 && data[i + 1] > 100 && data[i + 2] > 100;
        let firstBar = width;
        for (let i = 0; i < data.length; i += 4) if (teal(i)) firstBar = Math.min(firstBar, (i / 4) % width);
        let dark = 0;
        for (let y = 0; y < height; y++) {
          for (let x = 0; x < firstBar - 2; x++) {
            const i = 4 * (y * width + x);
            if (data[i] + data[i + 1] + data[i + 2] < 300) dark++;
          }
        }
        assert.ok(dark > 100, `${dark} pixels of text left of the bars`);
        await page.close();
      });

      test('a time editor shows the time alone and Refresh applies a changed one', async () => {
        const page = await openDetails();
        assert.equal(await page.inputValue('#EditAt'), '08:30');
        const steps = [{ typed: '09:15:30', shown: '09:15:30' }, { typed: '7:05', shown: '07:05' }];
        for (const step of steps) {
          await page.fill('#EditAt', step.typed);
          await posting(page, () => page.click('#RefreshButtonDashboard4Frame'));
          assert.deepEqual(page.alerts, []);
          assert.equal(await page.inputValue('#EditAt'), step.shown);
          assert.match(await page.innerText('#Dashboard1DescriptionLabel'), new RegExp(`shop open from ${step.shown}\\.$`));
        }
        await page.close();
      });
    });

    describe('authored HTML under the default security policy', () => {
      let tls, plain, requests, remoteFile;
      const dot = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
        'base64');
      const picture = (name) => (req, res) => {
        requests.push(`${name} ${req.url}`);
        res.writeHead(200, { 'Content-Type': 'image/png' });
        res.end(dot);
      };
      before(async () => {
        requests = [];
        const keys = fs.mkdtempSync(path.join(folders.root, 'tls-'));
        execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
          '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', path.join(keys, 'key.pem'),
          '-out', path.join(keys, 'cert.pem')], { stdio: 'pipe' });
        tls = https.createServer({ key: fs.readFileSync(path.join(keys, 'key.pem')),
          cert: fs.readFileSync(path.join(keys, 'cert.pem')) }, picture('https'));
        plain = http.createServer(picture('http'));
        await new Promise((resolve) => tls.listen(0, '127.0.0.1', resolve));
        await new Promise((resolve) => plain.listen(0, '127.0.0.1', resolve));
        const html = `<img id="fromHttps" src="https://127.0.0.1:${tls.address().port}/dot.png">` +
          `<img id="fromHttp" src="http://127.0.0.1:${plain.address().port}/dot.png">`;
        remoteFile = path.join(folders.samples, 'Remote.vdash');
        fs.writeFileSync(remoteFile, textDashboard('Pictures of other servers', html));
      });
      after(async () => {
        fs.rmSync(remoteFile, { force: true });
        await new Promise((resolve) => tls.close(resolve));
        await new Promise((resolve) => plain.close(resolve));
      });

      test("a text item's picture from an https server loads; one over plain http does not", async () => {
        const page = await newTab(context);
        await formLogin(page, server.base, 'demo', demoPassword);
        await openDashboard(page, 'Remote');
        await page.waitForFunction(() => document.getElementById('fromHttps')?.complete);
        const shown = await page.$$eval('#fromHttps, #fromHttp', (imgs) =>
          Object.fromEntries(imgs.map((i) => [i.id, i.complete && i.naturalWidth > 0])));
        assert.deepEqual(shown, { fromHttps: true, fromHttp: false });
        assert.deepEqual(requests, ['https /dot.png']);
        await page.close();
      });
    });
  });
}

// A dashboard of one text panel whose item shows Html.
function textDashboard(description, html) {
  const quoted = (text) => `'${text.replace(/'/g, "''")}'`;
  return `object TDashboard
  Left = 0
  Top = 0
  Width = 650
  Height = 240
  Description = ${quoted(description)}
  OriginLeft = 40
  OriginTop = 30
  PanelWidth = 650
  PanelHeight = 240
  object DashboardProject: TDashboardProject
    Databases = <
      item
        DatabaseName = 'Sales'
        ConnectionType = 'TConnectionSQLite'
        Connection.DatabaseName = '%DashboardsFolder%sales.db'
      end>
    Variables = <>
  end
  object Dashboard1: TDashboardPanel
    Left = 8
    Top = 8
    Width = 400
    Height = 220
    object RemoteText: TDashboardText
      Caption = 'Pictures'
      Database = 'Sales'
      SQL.Strings = (
        'SELECT 1 AS v')
      CalculatedFields = <>
      Text = ${quoted(html)}
    end
  end
end
`;
}

function swapCase(text) {
  return [...text].map((c) => (c === c.toUpperCase() ? c.toLowerCase() : c.toUpperCase())).join('');
}

// What identifies each panel's contents: its description and its picture's
// bytes, or its frame's text.
async function panelStates(page) {
  const names = await page.locator('#DashboardDashboard > .vw-region').evaluateAll((els) => els.map((e) => e.id));
  const states = {};
  for (const name of names) {
    const picture = page.locator(`#${name}Frame img`);
    states[name] = {
      description: await visibleTexts(page, `#${name}DescriptionLabel`),
      contents: (await picture.count()) ? await pictureDigest(page, `#${name}Frame img`)
        : await page.locator(`#${name}Frame`).innerText(),
    };
  }
  return states;
}

// One panel of a project file as the page must show it.
async function checkPanel(page, panel) {
  const id = `#${panel.name}`;
  const where = `${panel.name} (${panel.itemClass})`;
  const box = await page.locator(id).evaluate((e) => ({ left: e.offsetLeft, top: e.offsetTop }));
  assert.deepEqual(box, { left: panel.left, top: panel.top + 65 }, `${where} sits 65 below its stored place`);
  assert.equal(await page.textContent(`${id}TopLabel`), panel.caption, `${where} caption`);
  const errors = await visibleTexts(page, `${id}ErrorLabel`);
  assert.deepEqual(errors, [], `${where} shows no error`);
  const description = (await visibleTexts(page, `${id}DescriptionLabel`)).join();
  assert.doesNotMatch(description, /%\w+%/, `${where} description has its variables replaced`);

  const frame = `${id}Frame`;
  switch (panel.itemClass) {
    case 'TDashboardPie': case 'TDashboardBar': case 'TDashboardHBar': case 'TDashboardLine':
      await checkPicture(page, `${frame}IWChart`, where);
      break;
    case 'TDashboardGauge':
      await checkPicture(page, `${frame}Gauge`, where);
      break;
    case 'TDashboardGrid':
      assert.ok(await page.locator(`${frame}Grid thead th`).count() > 0, `${where} has columns`);
      assert.ok(await page.locator(`${frame}Grid tbody tr`).count() > 0, `${where} has rows`);
      break;
    case 'TDashboardCompare4':
      for (let n = 1; n <= 4; n++) assert.ok(await page.locator(`${frame}Rect${n}`).isVisible(), `${where} rectangle ${n}`);
      break;
    case 'TDashboardText': {
      const text = await page.locator(`${frame}Text`).innerText();
      assert.ok(text.trim().length > 0, `${where} has text`);
      assert.doesNotMatch(text, /%\w+%/, `${where} has its fields and variables replaced`);
      break;
    }
    case 'TDashboardCube': {
      const table = page.locator(`${frame}Cube table`);
      assert.equal(await table.count(), 1, `${where} shows one table`);
      assert.ok(await page.locator(`${frame}Cube tr`).count() > 2, `${where} has rows`);
      assert.match(await table.innerText(), /Grand Total/, `${where} has its totals`);
      const numbers = await page.locator(`${frame}Cube td`).allInnerTexts();
      assert.ok(numbers.some((n) => /^\d[\d,]*(\.\d+)?$/.test(n)), `${where} has numbers`);
      break;
    }
    case 'TDashboardFilter':
      assert.ok(await page.locator(`#RefreshButton${panel.name}Frame`).isVisible(), `${where} Refresh button`);
      assert.ok(await page.locator(`${frame} select, ${frame} input`).count() > 0, `${where} editors`);
      break;
    default:
      assert.fail(`${where}: no check for this kind of item`);
  }
}

async function checkPicture(page, selector, where) {
  const size = await page.locator(selector).evaluate((i) => ({
    loaded: i.complete && i.naturalWidth > 0, natural: [i.naturalWidth, i.naturalHeight], shown: [i.width, i.height],
  }));
  assert.ok(size.loaded, `${where} picture loads`);
  assert.deepEqual(size.natural, size.shown, `${where} picture is painted at the size it is shown`);
}
