// Times the replay page in headless Chromium on a big recording (bench/replay_bench leaves one
// of 1,000 zombies in build/release/bench/crowd.zrp): the time to show each frame (seek and
// draw) over the whole recording, and the frames the page shows a second while playing.
// A benchmark, not a test: it prints figures and checks nothing.
//
// Usage: node viewer_bench.mjs ZSIM_BINARY RECORDING
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [zsim, recording] = process.argv.slice(2);
const page = join(mkdtempSync(join(tmpdir(), "zsim-view-")), "crowd.html");
execFileSync(zsim, ["view", recording, "-o", page], { stdio: "inherit" });
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
const tab = await browser.newPage({ viewport: { width: 1280, height: 800 } });
const started = Date.now();
await tab.goto(pathToFileURL(page).href);
await tab.waitForFunction(() => window.zsimViewer && window.zsimViewer.ready, null, { timeout: 60000 });
console.log(`loaded and decoded in ${Date.now() - started} ms`);
const figures = await tab.evaluate(async () => {
  const v = window.zsimViewer, times = [];
  const most = v.frames.reduce((m, f) => Math.max(m, f.entities.length / 5), 0);
  for (let i = 0; i < v.frames.length; i++) {
    const t0 = performance.now();
    v.seek(i);
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  // Playing: frames shown a second over two seconds.
  v.seek(0);
  document.getElementById("play").click();
  const start = v.index;
  await new Promise((r) => setTimeout(r, 2000));
  const shown = (v.index - start) / 2;
  document.getElementById("play").click();
  return { frames: v.frames.length, entities: most, mean: times.reduce((a, b) => a + b, 0) / times.length,
           p95: times[Math.floor(times.length * 0.95)], max: times[times.length - 1], shown };
});
console.log(`${figures.frames} frames, up to ${figures.entities} entities a frame`);
console.log(`show one frame: mean ${figures.mean.toFixed(2)} ms, 95% ${figures.p95.toFixed(2)} ms, max ${figures.max.toFixed(2)} ms`);
console.log(`playing at speed 1: ${figures.shown.toFixed(1)} recorded frames shown a second (60 is real time)`);
await browser.close();
