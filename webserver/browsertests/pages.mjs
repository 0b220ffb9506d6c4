// Steps a user takes in the browser, and what a project file says the page must show.
import { createHash } from 'node:crypto';
import fs from 'node:fs';

// How long a step may take: the machine may be busy, so this bounds only a
// server that never answers.
export const stepTimeout = 120000;

// A new tab that records (and dismisses) every alert.
export async function newTab(context) {
  const page = await context.newPage();
  page.setDefaultTimeout(stepTimeout);
  page.alerts = [];
  page.on('dialog', (dialog) => {
    page.alerts.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  return page;
}

// A page slower than the server's page wait first shows the still-working
// page, which reloads itself until the page is ready: waits for that page,
// as its user does.
async function settled(page) {
  await page.getByText('The server is still working on your page.').waitFor({ state: 'detached' });
  await page.waitForLoadState('load');
}

// Runs an action that posts the page and waits for the page that follows,
// pictures included.
export async function posting(page, action) {
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), action()]);
  await settled(page);
}

// Opens an address of the server and waits for its page.
export async function visit(page, address) {
  await page.goto(address);
  await settled(page);
}

export async function formLogin(page, base, userName, password) {
  await visit(page, `${base}/`);
  await page.fill('#eUserName', userName);
  await page.fill('#ePassword', password);
  await posting(page, () => page.click('#btnLogin'));
}

// The list names a dashboard "file - description", or "file" without one.
export async function openDashboard(page, fileName) {
  await posting(page, () => page.click(`#pList a:text-matches("^${fileName}( - |$)")`));
}

export async function visibleTexts(page, selector) {
  return page.locator(selector).evaluateAll((els) =>
    els.filter((e) => e.checkVisibility()).map((e) => e.textContent));
}

// The bytes of a picture of the page, as the browser gets them.
export async function pictureDigest(page, selector) {
  const src = await page.getAttribute(selector, 'src');
  const answer = await page.request.get(new URL(src, page.url()).href);
  if (!answer.ok()) throw new Error(`${selector}: ${src} answers ${answer.status()}`);
  return createHash('sha256').update(await answer.body()).digest('hex');
}

// The RGBA pixels of a picture as the browser decoded it.
export async function picturePixels(page, selector) {
  const { width, height, data } = await page.locator(selector).evaluate((img) => {
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const g = canvas.getContext('2d');
    g.drawImage(img, 0, 0);
    const pixels = g.getImageData(0, 0, canvas.width, canvas.height);
    return { width: pixels.width, height: pixels.height, data: Array.from(pixels.data) };
  });
  return { width, height, data: Uint8ClampedArray.from(data) };
}

// Every <img> of the page with whether it loaded.
export async function pictures(page) {
  return page.$$eval('img', (imgs) => imgs.map((i) => ({ id: i.id, loaded: i.complete && i.naturalWidth > 0 })));
}

function unquote(literal) {
  // Project-file text: 'quoted' parts and #nn characters.
  return literal.replace(/'((?:[^']|'')*)'|#(\d+)/g, (_, text, code) =>
    text !== undefined ? text.replace(/''/g, "'") : String.fromCharCode(Number(code)));
}

// The root's description and each panel of a project file: its name, stored
// position and the class and caption of its item.
export function readDashboardFile(file) {
  const lines = fs.readFileSync(file, 'latin1').split(/\r?\n/);
  const description = lines.map((l) => /^ {2}Description = (.*)$/.exec(l)).find(Boolean);
  const panels = [];
  let panel = null;
  for (const line of lines) {
    let m;
    if ((m = /^ {2}object (\w+): TDashboardPanel$/.exec(line))) {
      panel = { name: m[1] };
      panels.push(panel);
    } else if (panel && (m = /^ {4}(Left|Top|Width|Height) = (-?\d+)$/.exec(line))) {
      panel[m[1].toLowerCase()] = Number(m[2]);
    } else if (panel && (m = /^ {4}object (\w+): (\w+)$/.exec(line))) {
      panel.itemClass = m[2];
    } else if (panel && (m = /^ {6}Caption = (.*)$/.exec(line))) {
      panel.caption = unquote(m[1]);
    }
  }
  return { description: description ? unquote(description[1]) : '', panels };
}
