// What a browser shows of panels at the page's edges and of narrow or full
// frames: every panel can be reached, controls and texts stay inside their
// panels, a grid without a column list keeps its dates on one line and its
// pager in sight, and the browser finds the icon it asks for.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  closeAll, launchBrowser, loadPlaywright, prepareDemo, prepareFolders, programPaths, reportMissingBrowser, startServer,
} from './fixture.mjs';
import { formLogin, newTab, openDashboard } from './pages.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const layoutDashboard = path.join(here, 'fixtures', 'Layout.vdash');

// The box of an element in page coordinates.
async function pageBox(page, selector) {
  return page.locator(selector).evaluate((e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left + window.scrollX, top: r.top + window.scrollY, right: r.right + window.scrollX,
      bottom: r.bottom + window.scrollY };
  });
}

function inside(inner, outer) {
  return inner.left >= outer.left - 0.5 && inner.top >= outer.top - 0.5 && inner.right <= outer.right + 0.5 &&
    inner.bottom <= outer.bottom + 0.5;
}

const playwright = await loadPlaywright();
if (playwright.missing) {
  reportMissingBrowser(test, playwright.missing);
} else {
  describe('panel layout in a browser', () => {
    let folders, server, context, page, password;
    const failedRequests = [];

    before(async () => {
      const paths = programPaths();
      folders = prepareFolders(paths, [layoutDashboard]);
      password = prepareDemo(paths, folders, 'demo');
      server = await startServer(paths, folders);
      context = await launchBrowser(playwright.chromium, folders);
      page = await newTab(context);
      await page.setViewportSize({ width: 1280, height: 800 });
      page.on('response', (r) => { if (r.status() >= 400) failedRequests.push(`${r.status()} ${r.url()}`); });
      await formLogin(page, server.base, 'demo', password);
      await openDashboard(page, 'Layout');
    });

    after(() => closeAll(context, server, folders));

    test('a panel saved left of and above the canvas can be scrolled to', async () => {
      await page.locator('#Dashboard1').scrollIntoViewIfNeeded();
      const box = await page.locator('#Dashboard1').boundingBox();
      const header = await page.locator('#pHeader').boundingBox();
      assert.ok(box.x >= 0 && box.y >= 0, `the panel starts at ${box.x}, ${box.y}`);
      // Its caption is what the browser shows at the caption's place, not the header over it.
      const caption = await page.locator('#Dashboard1TopLabel').boundingBox();
      const shown = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.id,
        [caption.x + caption.width / 2, caption.y + caption.height / 2]);
      assert.equal(shown, 'Dashboard1TopLabel');
      assert.ok(caption.y >= header.y + header.height - 0.5 || caption.y + caption.height <= header.y,
        'the header does not cover the caption');
      assert.match(await page.textContent('#Dashboard1Frame'), /\d+ orders in all/);
      // The others keep their places beside it.
      const filter = await pageBox(page, '#Dashboard2');
      const moved = await pageBox(page, '#Dashboard1');
      assert.equal(Math.round(filter.left - moved.left), 320);
      assert.equal(Math.round(filter.top - moved.top), 108);
    });

    test('no filter control runs past its panel of 150 pixels, and the long label shows whole', async () => {
      const panel = await pageBox(page, '#Dashboard2');
      const controls = await page.locator('#Dashboard2Frame > *').evaluateAll((els) => els.map((e) => e.id));
      assert.deepEqual(controls.filter((id) => /^(Label|Combo|Edit|DatePicker|RefreshButton)/.test(id)).length,
        7, controls.join(', '));
      for (const id of controls) {
        const box = await pageBox(page, `#${id}`);
        assert.ok(inside(box, panel), `${id} ${JSON.stringify(box)} lies inside the panel ${JSON.stringify(panel)}`);
      }
      const label = await page.locator('#LabelRegion').evaluate((e) => ({ scroll: e.scrollHeight, client: e.clientHeight }));
      assert.ok(label.scroll <= label.client, `the label needs ${label.scroll} px and has ${label.client}`);
      const labelBox = await pageBox(page, '#LabelRegion');
      const nextRow = await pageBox(page, '#LabelFromDate');
      assert.ok(nextRow.top >= labelBox.bottom, 'the next row stands below the wrapped label');
      const button = await page.locator('#RefreshButtonDashboard2Frame').evaluate((e) =>
        ({ scroll: e.scrollWidth, client: e.clientWidth, text: e.textContent }));
      assert.equal(button.text, 'Refresh');
      assert.ok(button.scroll <= button.client, 'the button shows its whole caption');
    });

    test('a grid without a column list keeps each date on one line and its pager in sight', async () => {
      const grid = await pageBox(page, '#Dashboard3FrameGrid');
      const panel = await pageBox(page, '#Dashboard3');
      const dates = await page.locator('#Dashboard3FrameGrid tbody tr td:nth-child(2)').evaluateAll((cells) =>
        cells.map((c) => {
          const range = document.createRange();
          range.selectNodeContents(c);
          return { text: c.textContent, lines: new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size };
        }));
      assert.ok(dates.length > 5, `${dates.length} rows on the first page`);
      for (const d of dates) assert.equal(d.lines, 1, `${d.text} wraps`);
      const pager = await pageBox(page, '#Dashboard3FrameGrid .vw-pager');
      assert.ok(inside(pager, grid), `pager ${JSON.stringify(pager)} inside the grid ${JSON.stringify(grid)}`);
      assert.ok(inside(grid, panel));
      const last = page.locator('#Dashboard3FrameGrid .vw-pager button').last();
      await last.scrollIntoViewIfNeeded();
      const lastBox = await last.boundingBox();
      const atPager = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.textContent,
        [lastBox.x + lastBox.width / 2, lastBox.y + lastBox.height / 2]);
      assert.equal(atPager, '>>');
    });

    test('a failing panel shows its error above the description, inside the panel', async () => {
      const error = await pageBox(page, '#Dashboard4ErrorLabel');
      const description = await pageBox(page, '#Dashboard4DescriptionLabel');
      assert.ok(error.bottom <= description.top + 0.5, 'the error stands above the description');
      const text = await page.locator('#Dashboard4ErrorLabel').evaluate((e) =>
        ({ text: e.textContent, scroll: e.scrollHeight, client: e.clientHeight, overflow: getComputedStyle(e).overflowY }));
      assert.match(text.text, /a_table_that_nobody_ever_created/);
      assert.ok(text.scroll <= text.client || text.overflow === 'auto', 'the whole message can be read');
      assert.ok(inside(error, await pageBox(page, '#Dashboard4')));
    });

    test('the browser finds the icon it asks for', async () => {
      const answer = await page.request.get(`${server.base}/favicon.ico`);
      assert.equal(answer.status(), 200);
      assert.equal(answer.headers()['content-type'], 'image/png');
      assert.deepEqual(failedRequests, []);
    });
  });
}
