// A grid finished in the designer's grid wizard with a calculated field, saved
// by the designer, served by the real server and read in Chromium.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';

import {
  closeAll, folderEnvironment, launchBrowser, loadPlaywright, prepareDemo, prepareFolders, programPaths,
  reportMissingBrowser, startServer,
} from './fixture.mjs';
import { formLogin, newTab, openDashboard } from './pages.mjs';

// The designer test that drives the wizard and saves WizardGrid.vdash with its
// database into VORNAL_WIZARD_OUTPUT.
const wizardTest = 'GridWizard.ACalculatedFieldGetsAColumnThatTheWebGridShows';

const playwright = await loadPlaywright();
if (playwright.missing) {
  reportMissingBrowser(test, playwright.missing);
} else {
  describe('a grid from the wizard in a browser', () => {
    let folders, server, context, password;

    before(async () => {
      const paths = programPaths();
      const designerTests = process.env.VORNAL_DESIGNER_TESTS;
      if (!designerTests) throw new Error('Run these tests through CTest: VORNAL_DESIGNER_TESTS not set');
      folders = prepareFolders(paths, []);
      password = prepareDemo(paths, folders, 'demo');
      const log = execFileSync(designerTests, [`--gtest_filter=${wizardTest}`], {
        env: { ...process.env, ...folderEnvironment(folders), QT_QPA_PLATFORM: 'offscreen',
          VORNAL_WIZARD_OUTPUT: folders.samples },
        encoding: 'utf8',
      });
      assert.match(log, /\[ {2}PASSED {2}\] 1 test/, log);
      server = await startServer(paths, folders);
      context = await launchBrowser(playwright.chromium, folders);
    });

    after(() => closeAll(context, server, folders));

    test('the calculated column shows its title and computed values', async () => {
      const page = await newTab(context);
      await formLogin(page, server.base, 'demo', password);
      await openDashboard(page, 'WizardGrid');
      const grid = page.locator('.vw-grid').first();
      const titles = await grid.locator('thead th').allTextContents();
      assert.deepEqual(titles.map((t) => t.trim()), ['id', 'big', 'price', 'name', 'sold', 'Twice the price']);
      const twice = await grid.locator('tbody tr td:nth-child(6)').allTextContents();
      // price 2.5, 40 and 1.25, doubled.
      assert.deepEqual(twice.map((t) => t.trim()), ['5', '80', '2.5']);
      assert.ok(await grid.locator('thead th', { hasText: 'Twice the price' }).isVisible());
      assert.deepEqual(page.alerts, []);
      await page.close();
    });
  });
}
