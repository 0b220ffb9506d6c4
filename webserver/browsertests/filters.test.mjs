// A filter with two changed values over panels that work and one that always
// fails; where the user was on the page after a Refresh or a grid page click;
// two filter panels over the same variables.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  closeAll, launchBrowser, loadPlaywright, prepareDemo, prepareFolders, programPaths, reportMissingBrowser, startServer,
} from './fixture.mjs';
import { formLogin, newTab, openDashboard, posting } from './pages.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const dashboard = path.join(here, 'fixtures', 'TwoFilters.vdash');
const dualFilters = path.join(here, 'fixtures', 'DualFilters.vdash');

// The grid's rows as the browser shows them, by column title.
async function gridRows(page) {
  return page.locator('#Dashboard2FrameGrid').evaluate((grid) => {
    const titles = [...grid.querySelectorAll('thead th')].map((th) => th.textContent);
    return [...grid.querySelectorAll('tbody tr')].map((tr) =>
      Object.fromEntries([...tr.children].map((td, i) => [titles[i], td.textContent])));
  });
}

// What a user reads in every panel.
async function shown(page) {
  return {
    rows: await gridRows(page),
    description: await page.textContent('#Dashboard2DescriptionLabel'),
    summary: (await page.textContent('#Dashboard3Frame')).trim(),
    gaugeError: await page.textContent('#Dashboard1ErrorLabel'),
    gridError: await page.locator('#Dashboard2ErrorLabel').isVisible(),
  };
}

const playwright = await loadPlaywright();
if (playwright.missing) {
  reportMissingBrowser(test, playwright.missing);
} else {
  describe('a filter of two values in a browser', () => {
    let folders, server, context, password;

    before(async () => {
      const paths = programPaths();
      folders = prepareFolders(paths, [dashboard, dualFilters]);
      password = prepareDemo(paths, folders, 'demo');
      server = await startServer(paths, folders);
      context = await launchBrowser(playwright.chromium, folders);
    });

    after(() => closeAll(context, server, folders));

    const openTwoFilters = async () => {
      const page = await newTab(context);
      await formLogin(page, server.base, 'demo', password);
      await openDashboard(page, 'TwoFilters');
      return page;
    };

    test('both changed values apply to every working panel at each Refresh; the failing one says so', async () => {
      const page = await openTwoFilters();
      const start = await shown(page);
      assert.match(start.gaugeError, /missing_orders/);
      assert.equal(start.description, 'Orders of 2024');
      assert.ok(start.rows.length > 0 && start.rows.every((r) => r.region === 'North' && r.year === '2024'));

      const steps = [
        { region: 'South', year: '2023' },
        { region: 'East', year: '2022' },
        // Nothing changed: the failing panel is tried again, the others stay.
        { region: 'East', year: '2022' },
      ];
      for (const step of steps) {
        page.alerts.length = 0;
        await page.selectOption('#ComboRegion', { label: step.region });
        await page.fill('#EditSalesYear', step.year);
        await posting(page, () => page.click('#RefreshButtonDashboard4Frame'));
        const now = await shown(page);
        const label = `${step.region} ${step.year}`;
        assert.equal(page.alerts.length, 1, label);
        assert.match(page.alerts[0], /^Orders gauge: .*missing_orders/, label);
        assert.match(now.gaugeError, /missing_orders/, label);
        assert.equal(now.gridError, false, `${label}: the grid shows no error`);
        assert.ok(now.rows.length > 0, label);
        assert.ok(now.rows.every((r) => r.region === step.region && r.year === step.year),
          `${label}: ${JSON.stringify(now.rows.slice(0, 3))}`);
        assert.equal(now.description, `Orders of ${step.year}`, label);
        assert.match(now.summary, new RegExp(`^In ${step.region} during ${step.year}: \\d+ orders$`), label);
        assert.equal(await page.inputValue('#EditSalesYear'), step.year, label);
        assert.equal(await page.locator('#ComboRegion option:checked').textContent(), step.region, label);
      }
      await page.close();
    });

    // Filter A is Dashboard1, filter B Dashboard2 (its controls carry its frame's name).
    test('two filter panels and every other panel show the values applied after each Refresh', async () => {
      const page = await newTab(context);
      await formLogin(page, server.base, 'demo', password);
      await openDashboard(page, 'DualFilters');
      const control = (filter, name) => (filter === 'A' ? `#${name}` : `#Dashboard2Frame${name}`);
      const editors = async (filter) => ({
        region: await page.locator(`${control(filter, 'ComboRegion')} option:checked`).textContent(),
        year: await page.inputValue(control(filter, 'EditSalesYear')),
        channel: await page.locator(`${control(filter, 'ComboChannel')} option:checked`).textContent(),
      });
      const panels = async () => ({
        rows: await page.locator('#Dashboard3FrameGrid tbody tr').evaluateAll((trs) =>
          trs.map((tr) => [...tr.children].map((td) => td.textContent).slice(1).join('/'))),
        description: await page.textContent('#Dashboard3DescriptionLabel'),
        summary: (await page.textContent('#Dashboard4Frame')).trim(),
      });
      const expectApplied = async (region, year, label) => {
        const applied = { region, year, channel: 'All' };
        assert.deepEqual(await editors('A'), applied, `${label}: filter A`);
        assert.deepEqual(await editors('B'), applied, `${label}: filter B`);
        const now = await panels();
        assert.ok(now.rows.length > 0, `${label}: the grid shows rows`);
        assert.deepEqual([...new Set(now.rows)], [`${region}/${year}`], label);
        assert.equal(now.description, `Orders of ${region} in ${year}`, label);
        assert.equal(now.summary, `In ${region} during ${year} through All`, label);
        assert.deepEqual(page.alerts, [], label);
      };
      await expectApplied('North', '2024', 'opened');

      // The channel's default is no allowed value: it stays, and no Refresh
      // counts it as changed.
      const steps = [
        { filter: 'A', region: 'South', applied: ['South', '2024'] },
        { filter: 'B', year: '2023', applied: ['South', '2023'] },
        { filter: 'B', region: 'North', applied: ['North', '2023'] },
        { filter: 'A', year: ' 2022 ', applied: ['North', '2022'] },
        { filter: 'B', applied: ['North', '2022'] },
      ];
      for (const step of steps) {
        const label = JSON.stringify(step);
        if (step.region) await page.selectOption(control(step.filter, 'ComboRegion'), { label: step.region });
        if (step.year) await page.fill(control(step.filter, 'EditSalesYear'), step.year);
        const button = `#RefreshButtonDashboard${step.filter === 'A' ? 1 : 2}Frame`;
        await posting(page, () => page.click(button));
        await expectApplied(...step.applied, label);
      }
      await page.close();
    });

    test('Enter in a filter edit refreshes; the page stays where it was and the control keeps the focus', async () => {
      const page = await openTwoFilters();
      const place = async () => page.evaluate(() => ({ y: window.scrollY, focus: document.activeElement?.id ?? '' }));

      // The filter lies below the first screen.
      await page.locator('#EditSalesYear').scrollIntoViewIfNeeded();
      await page.evaluate(() => window.scrollBy(0, 37));
      const before = await place();
      assert.ok(before.y > 0, 'the page is scrolled');

      await page.focus('#EditSalesYear');
      await page.fill('#EditSalesYear', '2023');
      await posting(page, () => page.press('#EditSalesYear', 'Enter'));
      assert.ok((await gridRows(page)).every((r) => r.year === '2023'), 'Enter applied the year');
      assert.deepEqual(await place(), { y: before.y, focus: 'EditSalesYear' });

      // The date field too.
      await page.fill('#DatePickerSince', '2023-05-01');
      await posting(page, () => page.press('#DatePickerSince', 'Enter'));
      assert.match(await page.textContent('#Dashboard5Frame'), /2023/);
      assert.deepEqual(await place(), { y: before.y, focus: 'DatePickerSince' });

      await page.fill('#EditSalesYear', '2022');
      await posting(page, () => page.click('#RefreshButtonDashboard4Frame'));
      assert.ok((await gridRows(page)).every((r) => r.year === '2022'));
      assert.deepEqual(await place(), { y: before.y, focus: 'RefreshButtonDashboard4Frame' });

      // A page of the grid, clicked with the page scrolled: the pager keeps the focus.
      await page.evaluate(() => window.scrollTo(0, 60));
      const next = page.locator('#Dashboard2FrameGrid .vw-pager button', { hasText: /^>$/ });
      const firstRow = (await gridRows(page))[0].id;
      await posting(page, () => next.click());
      assert.notEqual((await gridRows(page))[0].id, firstRow, 'the next page shows');
      const after = await page.evaluate(() => ({
        y: window.scrollY,
        inPager: !!document.activeElement?.closest('#Dashboard2FrameGrid .vw-pager'),
        text: document.activeElement?.textContent,
      }));
      assert.deepEqual(after, { y: 60, inPager: true, text: '>' });
      assert.deepEqual(page.alerts.filter((a) => !/missing_orders/.test(a)), []);
      await page.close();
    });
  });
}
