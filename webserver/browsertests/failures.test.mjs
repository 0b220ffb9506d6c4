// What a browser shows of panels whose items fail, and of a panel placed below
// the dashboard's saved area.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  closeAll, launchBrowser, loadPlaywright, prepareDemo, prepareFolders, programPaths, reportMissingBrowser, startServer,
} from './fixture.mjs';
import { formLogin, newTab, openDashboard, posting } from './pages.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const failuresDashboard = path.join(here, 'fixtures', 'Failures.vdash');

// What the browser finds at the centre of the element, and whether its whole
// text fits inside its box.
async function errorLabelShown(page, selector) {
  await page.locator(selector).scrollIntoViewIfNeeded();
  return page.locator(selector).evaluate((label) => {
    const box = label.getBoundingClientRect();
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return {
      text: label.textContent,
      atCentre: top === label || label.contains(top),
      fits: label.scrollHeight <= label.clientHeight && label.scrollWidth <= label.clientWidth,
      height: box.height,
      sizes: `${label.scrollWidth}x${label.scrollHeight} in ${label.clientWidth}x${label.clientHeight}`,
    };
  });
}

const playwright = await loadPlaywright();
if (playwright.missing) {
  reportMissingBrowser(test, playwright.missing);
} else {
  describe('failing panels in a browser', () => {
    let folders, server, context, password;

    before(async () => {
      const paths = programPaths();
      folders = prepareFolders(paths, [failuresDashboard]);
      password = prepareDemo(paths, folders, 'demo');
      server = await startServer(paths, folders);
      context = await launchBrowser(playwright.chromium, folders);
    });

    after(() => closeAll(context, server, folders));

    const openFailures = async () => {
      const page = await newTab(context);
      await formLogin(page, server.base, 'demo', password);
      await openDashboard(page, 'Failures');
      return page;
    };

    test('each error label shows its whole message above its frame', async () => {
      const page = await openFailures();
      const cases = [
        { panel: 'Dashboard1', table: 'no_such_gauge_table' },
        { panel: 'Dashboard2', table: 'no_such_bar_table_with_a_long_name_that_wraps_in_the_label' },
      ];
      for (const c of cases) {
        const shown = await errorLabelShown(page, `#${c.panel}ErrorLabel`);
        assert.match(shown.text, new RegExp(c.table), c.panel);
        assert.ok(shown.atCentre, `${c.panel}: the label is what shows at its centre`);
        assert.ok(shown.fits, `${c.panel}: the whole message is inside the label (${shown.sizes}): ${shown.text}`);
        const frame = await page.locator(`#${c.panel}Frame`).boundingBox();
        const label = await page.locator(`#${c.panel}ErrorLabel`).boundingBox();
        assert.ok(frame.y >= label.y + label.height, `${c.panel}: the frame starts below the label`);
      }
      // The longer message wraps onto more lines.
      const bar = await errorLabelShown(page, '#Dashboard2ErrorLabel');
      assert.ok(bar.height > 20, `the bar's message takes more than one line (${bar.height} px)`);
      assert.deepEqual(page.alerts, []);
      await page.close();
    });

    test('a panel below the saved area can be scrolled to and its Refresh clicked', async () => {
      const page = await openFailures();
      const panel = page.locator('#Dashboard3');
      await panel.scrollIntoViewIfNeeded();
      const panelBox = await panel.boundingBox();
      const region = await page.locator('#DashboardDashboard').boundingBox();
      assert.ok(region.y + region.height >= panelBox.y + panelBox.height, 'the region covers the whole panel');
      // The panel's bottom edge is in view and not covered.
      const bottom = await panel.evaluate((p) => {
        const box = p.getBoundingClientRect();
        const at = document.elementFromPoint(box.left + box.width / 2, box.bottom - 1);
        return { inView: box.bottom <= window.innerHeight, own: p === at || p.contains(at) };
      });
      assert.ok(bottom.inView && bottom.own, 'the bottom edge of the panel can be reached');

      await page.fill('#EditRegion', 'South');
      const button = page.locator('#RefreshButtonDashboard3Frame');
      const covered = await button.evaluate((b) => {
        const box = b.getBoundingClientRect();
        const at = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return at !== b && !b.contains(at);
      });
      assert.equal(covered, false, 'the Refresh button is what shows at its centre');
      await posting(page, () => button.click());
      assert.equal(await page.inputValue('#EditRegion'), 'South');
      // Both failing panels refreshed: the summary names both.
      assert.equal(page.alerts.length, 1);
      assert.match(page.alerts[0], /Gauge of a missing table/);
      assert.match(page.alerts[0], /Bar of a missing table/);
      await page.close();
    });
  });
}
