// Opens zsim's replay page in headless Chromium and checks it against the recording itself:
// it loads without a console error, plays, and a scrub to a frame shows that frame's countdown
// and entity positions as `zsim replay FILE --frame N` reads them from the file. Saves a
// screenshot. Exits 77 (skipped) with a message where no browser or playwright-core is installed.
//
// Usage: node viewer_test.mjs ZSIM_BINARY OUTPUT_DIR
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const SKIP = 77;
const browserPath = process.env.ZSIM_CHROMIUM || "/usr/bin/chromium";
const [zsim, outDir] = process.argv.slice(2);
if (!zsim || !outDir) {
  console.error("usage: node viewer_test.mjs ZSIM_BINARY OUTPUT_DIR");
  process.exit(2);
}
if (!existsSync(browserPath)) {
  console.log(`SKIPPED: no browser at ${browserPath} (scripts/setup.sh installs Debian's chromium)`);
  process.exit(SKIP);
}
let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  console.log("SKIPPED: playwright-core is not installed (run `npm ci` in tests/browser; scripts/setup.sh does)");
  process.exit(SKIP);
}

const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

mkdirSync(outDir, { recursive: true });
const recording = join(outDir, "run.zrp");
const page = join(outDir, "replay.html");
execFileSync(zsim, ["--seed", "3", "--quiet", "--record", recording], { stdio: "ignore" });
execFileSync(zsim, ["view", recording, "-o", page], { stdio: "ignore" });

const browser = await chromium.launch({ executablePath: browserPath, args: ["--no-sandbox"] });
try {
  const tab = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = [];
  tab.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  tab.on("pageerror", (e) => errors.push(e.message));
  await tab.goto(pathToFileURL(page).href);
  await tab.waitForFunction(() => window.zsimViewer && window.zsimViewer.ready, null, { timeout: 30000 });
  const frames = await tab.evaluate(() => window.zsimViewer.frames.length);
  check(frames > 600, `the page holds ${frames} frames; a campaign lasts most of a minute`);

  // Play for a moment: the frame moves on; pause again.
  await tab.click("#play");
  await tab.waitForTimeout(700);
  await tab.click("#play");
  const played = await tab.evaluate(() => window.zsimViewer.index);
  check(played > 5, `playing for 0.7 s moved to frame index ${played}`);

  // Scrub to a frame in the first level, where the countdown runs and zombies walk.
  let index = -1;
  for (let i = Math.floor(frames * 0.2); i < frames; i += 60) {
    const view = JSON.parse(execFileSync(zsim, ["replay", recording, "--frame", String(i)]).toString());
    if (view.countdown && view.entities.length > 2) { index = i; break; }
  }
  check(index >= 0, "a frame with a countdown and entities exists");
  const expected = JSON.parse(execFileSync(zsim, ["replay", recording, "--frame", String(index)]).toString());
  await tab.locator("#scrub").fill(String(index));
  const shown = await tab.evaluate(() => window.zsimViewer.current());
  const countdown = await tab.locator("#countdown").textContent();
  check(shown.index === index, `the scrubber went to index ${shown.index}, not ${index}`);
  check(shown.frame === expected.frame, `frame number ${shown.frame}, the recording says ${expected.frame}`);
  check(countdown === expected.countdown, `countdown "${countdown}", the recording says "${expected.countdown}"`);
  check(shown.entities.length === expected.entities.length,
        `${shown.entities.length} entities shown, the recording has ${expected.entities.length}`);
  for (const want of expected.entities) {
    const got = shown.entities.find((e) => e.id === want.id);
    check(got && Math.abs(got.x - want.x) < 0.006 && Math.abs(got.z - want.z) < 0.006 && got.state === want.state,
          `entity ${want.id} (${want.name}) at ${got ? `${got.x}, ${got.z}` : "nowhere"}, the recording says ${want.x}, ${want.z}`);
  }

  // Inspecting: click the player where the page draws it.
  const clicked = await tab.evaluate(() => {
    const v = window.zsimViewer, f = v.frames[v.index];
    for (let i = 0; i < f.entities.length; i += 5) {
      if (v.entityInfo[f.entities[i]].kind === "player") return v.screenPointOf(f.entities[i + 1], f.entities[i + 2]);
    }
    return null;
  });
  check(clicked !== null, "the player is in the scrubbed frame");
  if (clicked) {
    await tab.mouse.click(clicked[0], clicked[1]);
    const inspect = await tab.locator("#inspect").textContent();
    check(/\(player, id \d+\)/.test(inspect), `clicking the player shows "${inspect.slice(0, 60)}"`);
  }

  await tab.screenshot({ path: join(outDir, "viewer.png") });
  check(errors.length === 0, `console errors: ${errors.join(" | ")}`);
} finally {
  await browser.close();
}

if (failures.length) {
  console.log(`FAILED:\n  ${failures.join("\n  ")}`);
  process.exit(1);
}
console.log(`passed; screenshot in ${join(outDir, "viewer.png")}`);
