// The first full render of the SalesOverview sample dashboard in Chromium,
// from the click on its link in the dashboard list to the loaded page with
// every picture decoded, against the same page's markup set into a new tab of
// the same browser (the same stylesheet, scripts and picture addresses from
// the same server, without the server's work on the page), in the same run.
// Each the first in its tab, then the fastest of three more. Prints the times
// and the ratios markup / render.
//
// node bench/BrowserRenderBench.mjs [build folder]   (default: build/)
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tests = path.join(here, '..', 'webserver', 'browsertests');
const build = path.resolve(process.argv[2] ?? path.join(here, '..', 'build'));
process.env.VORNAL_SERVER_PROGRAM ??= path.join(build, 'bin', 'VornalDashboardSrv');
process.env.VORNAL_PREPARE_DEMO ??= path.join(build, 'samples', 'prepare_demo');
process.env.VORNAL_WEB_USER ??= path.join(build, 'webserver', 'web_user');
process.env.VORNAL_SAMPLES_FOLDER ??= path.join(build, 'samples', 'Samples');

const fixture = await import(path.join(tests, 'fixture.mjs'));
const pages = await import(path.join(tests, 'pages.mjs'));
const playwright = await fixture.loadPlaywright();
if (playwright.missing) {
  console.log(`skipped: ${playwright.missing}`);
  process.exit(0);
}

// Waits until every picture of the page is decoded.
async function picturesDecoded(page) {
  await page.waitForFunction(() => [...document.images].every((img) => img.complete && img.naturalWidth > 0));
}

// Milliseconds from the click on the dashboard's link to its full page.
async function render(context, base, user, password) {
  const page = await pages.newTab(context);
  await pages.formLogin(page, base, user, password);
  const start = performance.now();
  await pages.openDashboard(page, 'SalesOverview');
  await picturesDecoded(page);
  const ms = performance.now() - start;
  if (!/^SalesOverview - /.test(await page.textContent('#lblHeader'))) throw new Error('another page opened');
  const html = await page.content();
  const url = page.url();
  await page.close();
  return { ms, html, url };
}

// Milliseconds to lay out the same markup in a new tab, its assets fetched.
async function markup(context, html, url) {
  const page = await pages.newTab(context);
  await page.route(url, (route) => route.fulfill({ contentType: 'text/html', body: html }));
  const start = performance.now();
  await page.goto(url, { waitUntil: 'load' });
  await picturesDecoded(page);
  const ms = performance.now() - start;
  await page.close();
  return ms;
}

const paths = fixture.programPaths();
const folders = fixture.prepareFolders(paths, []);
let server, context;
try {
  const password = fixture.prepareDemo(paths, folders, 'bench');
  server = await fixture.startServer(paths, folders);
  context = await fixture.launchBrowser(playwright.chromium, folders);
  const first = await render(context, server.base, 'bench', password);
  const firstMarkup = await markup(context, first.html, first.url);
  let best = Infinity, bestMarkup = Infinity;
  for (let round = 0; round < 3; round++) {
    const r = await render(context, server.base, 'bench', password);
    best = Math.min(best, r.ms);
    bestMarkup = Math.min(bestMarkup, await markup(context, r.html, r.url));
  }
  console.log('anchor: the page\'s markup in a new tab, its stylesheet, scripts and pictures fetched');
  console.log('ours: click on SalesOverview in the list to the full page, pictures decoded');
  console.log(`first open, anchor: ${(firstMarkup / 1000).toFixed(3)} s`);
  console.log(`first open, ours: ${(first.ms / 1000).toFixed(3)} s`);
  console.log(`first open ratio: ${(firstMarkup / first.ms).toFixed(2)}`);
  console.log(`best warm round, anchor: ${(bestMarkup / 1000).toFixed(3)} s`);
  console.log(`best warm round, ours: ${(best / 1000).toFixed(3)} s`);
  console.log(`ratio: ${(bestMarkup / best).toFixed(2)}`);
} catch (e) {
  console.log(`failed: ${e.message}`);
  process.exitCode = 1;
} finally {
  await fixture.closeAll(context, server, folders);
}
