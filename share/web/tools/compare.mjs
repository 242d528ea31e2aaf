// Development only: compares two pictures of the same size on a black
// background: intersection over union of the non-background pixels (the
// bottom strip with the scale bar left out) and the mean colour difference
// where both are drawn.
// Usage: node compare.mjs A.png B.png [STRIP_PIXELS]
import puppeteer from 'puppeteer-core';
import { readFileSync } from 'node:fs';

const [a, b, strip = '100'] = process.argv.slice(2);
const url = (p) => 'data:image/png;base64,' + readFileSync(p).toString('base64');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  const result = await page.evaluate(async (ua, ub, strip) => {
    const load = (u) => new Promise((res) => { const i = new Image(); i.onload = () => res(i); i.src = u; });
    const [ia, ib] = await Promise.all([load(ua), load(ub)]);
    const px = (img) => {
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height).data;
    };
    const da = px(ia), db = px(ib);
    const w = ia.width, h = ia.height;
    let inter = 0, union = 0, diff = 0, big = 0;
    const bgA = [da[0], da[1], da[2]], bgB = [db[0], db[1], db[2]];
    for (let y = 0; y < h - strip; ++y)
      for (let x = 0; x < w; ++x) {
        const i = 4 * (y * w + x);
        const on = (d, bg) => Math.abs(d[i] - bg[0]) + Math.abs(d[i + 1] - bg[1]) + Math.abs(d[i + 2] - bg[2]) > 12;
        const oa = on(da, bgA), ob = on(db, bgB);
        if (oa || ob) union++;
        if (oa && ob) {
          inter++;
          const d = (Math.abs(da[i] - db[i]) + Math.abs(da[i + 1] - db[i + 1]) + Math.abs(da[i + 2] - db[i + 2])) / 3;
          diff += d;
          if (d > 24) big++;
        }
      }
    return { size: [w, h, ib.width, ib.height], iou: inter / union, meanColourDiff: diff / inter, shareOver24: big / inter };
  }, url(a), url(b), Number(strip));
  console.log(JSON.stringify(result));
} finally {
  await browser.close();
}
