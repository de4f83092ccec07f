// ostrel-live in a real browser: the system's Chromium, headless, driven by
// puppeteer-core, against ostrel-live on the simulated instrument (noise off,
// so that two sweeps of the same plan read the same). It walks a whole
// session at 1366 x 768: the sweep and its controls, a calibration measured
// from the page, markers placed and dragged, zoom, the downloads and the
// uploads; a reflection calibration (open, short and load) and its Smith
// chart; and 10,001 points at the simulator's instant time.
//
//   node live_view_test.mjs OSTREL_LIVE OSTREL_SWEEP SCREENSHOT.png
//
// Chromium is found on PATH (chromium, chromium-browser) or in OSTREL_CHROMIUM.
// Exits 77 when there is none, 0 when every check passed, 1 otherwise.
//
// Nothing here holds an element across a sweep: the page keeps its controls
// and rebuilds none of them as sweeps come, and every click goes to a
// control found by its id at that moment (page.click), or to a place on a
// chart worked out in the page just before. Every wait is for a condition,
// with a generous deadline.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [livePath, sweepPath, screenshotPath] = process.argv.slice(2);
// Noise off, so that two sweeps of one plan read the same; one date for
// the files of both programs.
const simulator = { OSTREL_SIM_NOISE: "0", OSTREL_SIM_TIME: "1", SOURCE_DATE_EPOCH: "1797465600" };
// The README shows the live view of this plan (docs/live-view.png).
const plan = ["--start", "5M", "--stop", "15M", "--points", "51", "--averages", "2"];
// Clock readings, which no two runs share.
const timingColumns = new Set(["dds_us", "start_us", "done_us"]);
const viewport = { width: 1366, height: 768 };
const WAIT = 60000;

function findChromium() {
  if (process.env.OSTREL_CHROMIUM) return process.env.OSTREL_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (dir && existsSync(candidate)) return candidate;
    }
  }
  return null;
}

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok    " : "FAILED ") + what);
  if (!ok) failures++;
}

function environment(extra) {
  const env = {};
  for (const [k, v] of Object.entries(process.env)) if (!k.startsWith("OSTREL_SIM_")) env[k] = v;
  return { ...env, ...extra };
}

// The sweep tool's CSV (stdout) for the same settings; its stderr too.
function sweepToolRun(args, extra = {}) {
  const run = spawnSync(sweepPath, args, { env: environment({ ...simulator, ...extra, OSTREL_SIM_TIME: "instant" }) });
  if (run.status !== 0) throw new Error("ostrel-sweep failed: " + run.stderr);
  return { out: run.stdout.toString(), err: run.stderr.toString() };
}
const sweepTool = (args, extra = {}) => sweepToolRun(args, extra).out;

// A CSV's '#' comment lines, its header and its rows.
function table(csv) {
  const all = csv.trim().split("\n");
  const comments = all.filter((l) => l.startsWith("#"));
  const lines = all.filter((l) => !l.startsWith("#"));
  const header = lines[0].split(",");
  return { comments, header, rows: lines.slice(1).map((l) => l.split(",")) };
}

// The CSV without the clock columns, for comparing two runs.
function withoutTiming(csv) {
  const { comments, header, rows } = table(csv);
  const keep = header.map((name) => !timingColumns.has(name));
  const pick = (cells) => cells.filter((_, i) => keep[i]).join(",");
  return [...comments, pick(header), ...rows.map(pick)].join("\n");
}

// The page's rows in the tool's columns, by name, without the clock ones:
// the page's rows carry columns of its own after the CSV's.
function pageAsTool(sweep, toolCsv) {
  const tool = table(toolCsv);
  const names = tool.header.filter((name) => !timingColumns.has(name));
  const at = names.map((name) => sweep.header.indexOf(name));
  const pick = (cells) => at.map((i) => cells[i]).join(",");
  return {
    page: [names.join(","), ...sweep.rows.map((r) => pick(r.split(",")))].join("\n"),
    tool: [names.join(","), ...tool.rows.map((cells) => names.map((name) => cells[tool.header.indexOf(name)]).join(","))].join("\n"),
  };
}

const chromium = findChromium();
if (!chromium) {
  console.log("no Chromium on PATH or in OSTREL_CHROMIUM: skipped");
  process.exit(77);
}

// ostrel-live on the simulated instrument: the process, what it prints,
// and how it ended once it has.
const running = [];
function startLive(args, extra = {}) {
  const run = { out: "", err: "" };
  run.process = spawn(livePath, ["--port", "0", ...args], { env: environment({ ...simulator, ...extra }) });
  run.process.stdout.on("data", (d) => (run.out += d));
  run.process.stderr.on("data", (d) => (run.err += d));
  run.exited = new Promise((resolve) => run.process.on("exit", (code, signal) => resolve({ code, signal })));
  running.push(run);
  return run;
}

async function stopLive(run) {
  if (run.stopped) return;
  run.stopped = true;
  run.process.kill("SIGINT");
  const end = await run.exited;
  check(end.code === 0, "ostrel-live exits 0 on SIGINT (" + JSON.stringify(end) + ")");
  if (end.code !== 0) console.log(run.err);
}

async function until(what, predicate, timeoutMs = WAIT) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A condition in the page, polled there.
async function inPage(page, what, fn, ...args) {
  try {
    const handle = await page.waitForFunction(fn, { timeout: WAIT, polling: 50 }, ...args);
    const value = await handle.jsonValue();
    await handle.dispose();
    return value;
  } catch (error) {
    throw new Error("timed out waiting for " + what + ": " + error.message);
  }
}

async function downloaded(page, downloads, selector, name) {
  const file = path.join(downloads, name);
  rmSync(file, { force: true });
  await page.click(selector);
  await until("the download of " + name,
              () => existsSync(file) && readdirSync(downloads).every((f) => !f.endsWith(".crdownload")));
  return readFileSync(file);
}

async function allowDownloads(page, downloads) {
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
}

// A complete sweep in the page after `after` (a sweep number), whole, that
// `accept` takes: what the page holds of it.
function completeSweep(page, what, after, points, accept = "true") {
  return inPage(page, what, new Function("after", "points", `
    const last = window.ostrelLive.lastComplete;
    if (!last || last.sweep <= after || last.rows.length !== points) return null;
    return (${accept}) ? last : null;`), after, points);
}

const lastSweep = (page) => page.evaluate(() => (window.ostrelLive.lastComplete || { sweep: 0 }).sweep);
const status = (page) => page.evaluate(() => window.ostrelLive.status);

// Where a frequency lies on chart `index` (from 0), in the window.
function chartPoint(page, index, hz, yFraction = 0.5) {
  return page.evaluate((index, hz, yFraction) => {
    const u = window.ostrelLive.charts[index].plot;
    const rect = u.over.getBoundingClientRect();
    return { x: rect.left + u.valToPos(hz, "x"), y: rect.top + rect.height * yFraction };
  }, index, hz, yFraction);
}

// Every page this test opens: its console errors (but the refusals the
// test provokes on purpose, which the browser notes itself), in one list.
const consoleErrors = [];
async function openPage(browser, address) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on("console", (m) => {
    const provoked = /status of (400|409)/.test(m.text());
    if (m.type() === "error" && !provoked) consoleErrors.push(m.text());
  });
  page.on("pageerror", (e) => consoleErrors.push(String(e)));
  await page.goto(address, { waitUntil: "load" });
  return page;
}

const addressOf = (run) => until("the address ostrel-live prints", () => (run.out.match(/http:\/\/\S+/) || [])[0]);

const work = mkdtempSync(path.join(tmpdir(), "ostrel-live-test-"));
const profile = path.join(work, "profile");
const downloads = path.join(work, "downloads");
let browser, crossOrigin;
try {
  const benchCal = path.join(work, "bench.cal");
  const live = startLive([...plan, "--calibration", benchCal]);
  const address = await addressOf(live);
  const origin = new URL(address).origin;

  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--window-size=" + viewport.width + "," + viewport.height];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile,
                                     defaultViewport: viewport, protocolTimeout: 2 * WAIT });

  // A page of another origin (another port on this machine, so another
  // origin of the same site) that frames the stream 16 times: it does not
  // know the token, so each frame is refused and takes none of the 8
  // places, and the real page's stream below is answered.
  const framesOrigin = await new Promise((resolve) => {
    crossOrigin = http.createServer((request, response) => {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end("<!doctype html><title>elsewhere</title>" +
                   Array.from({ length: 16 }, () => `<iframe src="${origin}/api/stream"></iframe>`).join(""));
    });
    crossOrigin.listen(0, "127.0.0.1", () => resolve("http://127.0.0.1:" + crossOrigin.address().port));
  });
  const elsewhere = await browser.newPage();
  const framedStatuses = [];
  elsewhere.on("response", (r) => { if (r.url().startsWith(origin + "/api/stream")) framedStatuses.push(r.status()); });
  await elsewhere.goto(framesOrigin + "/", { waitUntil: "load" });
  await until("the frames' answers", () => framedStatuses.length === 16);
  check(framedStatuses.every((s) => s === 403), "another origin's 16 frames of the stream are refused: " + framedStatuses.join(","));
  await elsewhere.close();

  const page = await openPage(browser, address);
  const streamStatuses = [];
  page.on("response", (r) => { if (r.url().startsWith(origin + "/api/stream")) streamStatuses.push(r.status()); });
  await page.reload({ waitUntil: "load" });
  await allowDownloads(page, downloads);

  // ---- the sweep as the sweep tool measures it --------------------------------
  const complete = await completeSweep(page, "a complete sweep", 0, 51, "last.magnitude.every((v) => v !== null)");
  const planned = (sweep) => sweep.rows.map((r) => Number(r.split(",")[sweep.header.indexOf("planned_hz")]));
  check(streamStatuses.length >= 1 && streamStatuses.every((s) => s === 200),
        "the page's own stream is answered beside the other origin's frames: " + streamStatuses.join(","));
  const span = planned(complete);
  check(span[0] === 5e6 && span[50] === 15e6 && Math.abs(complete.frequency[50] - 15e6) < 2, "a full trace from 5 to 15 MHz");
  const toolCsv = sweepTool(plan);
  const same = pageAsTool(complete, toolCsv);
  check(same.page === same.tool, "the page's rows equal the sweep tool's CSV in every measured column");
  const tool = table(toolCsv);
  const plotted = (name) => tool.rows.map((r) => r[tool.header.indexOf(name)]).map((t) => (t === "nan" ? null : Number(t)));
  check(JSON.stringify(complete.magnitude) === JSON.stringify(plotted("s21_db")) &&
        JSON.stringify(complete.phase) === JSON.stringify(plotted("s21_deg")),
        "the plotted |S21| and phase equal the sweep tool's s21_db and s21_deg");

  // ---- the default layout ---------------------------------------------------
  const layout = await page.evaluate(() => {
    const inside = (e) => { const r = e.getBoundingClientRect(); return r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight + 0.5 && r.right <= innerWidth + 0.5; };
    const charts = window.ostrelLive.charts;
    return {
      scroll: document.documentElement.scrollHeight <= innerHeight && document.documentElement.scrollWidth <= innerWidth,
      charts: charts.map((c) => c.format),
      inside: charts.every((c) => inside(c.panel)),
      phase: charts.filter((c) => c.format === "phase").map((c) => [c.plot.scales.y.min, c.plot.scales.y.max]),
      status: document.getElementById("status").textContent,
    };
  });
  check(layout.scroll && layout.inside, "the default layout fits 1366 x 768 without scrolling: " + layout.charts.join(", "));
  check(JSON.stringify(layout.phase) === "[[-180,180]]", "the phase axis spans -180 to 180: " + JSON.stringify(layout.phase));
  check(/^sweeping · \d+ complete sweeps? · [\d.]+ sweeps a second · uncalibrated$/.test(layout.status) &&
        !/\b1 complete sweeps\b/.test(layout.status), "the status line reads in plain words: " + layout.status);
  if (screenshotPath) await page.screenshot({ path: screenshotPath });

  // ---- the controls -----------------------------------------------------------
  // A new stop frequency through the controls: the next sweep spans it.
  await page.click("#stop", { clickCount: 3 });
  await page.type("#stop", "12M");
  await page.click("#apply");
  const narrowed = await completeSweep(page, "a sweep to 12 MHz", 0, 51,
    "Math.abs(last.frequency[last.frequency.length - 1] - 12e6) < 2");
  const narrowSpan = planned(narrowed);
  check(narrowSpan[0] === 5e6 && narrowSpan[50] === 12e6, "the sweep after the change spans 5 to 12 MHz");

  // A setting that makes no sweep: the page says why, the sweep goes on.
  await page.click("#stop", { clickCount: 3 });
  await page.type("#stop", "2M");
  await page.click("#apply");
  const message = await inPage(page, "the refusal", () => document.getElementById("message").textContent);
  check(/below the start/.test(message), "a stop below the start is refused in words: " + message);
  const afterRefusal = await (await fetch(origin + "/api/status")).json();
  check(afterRefusal.settings.stop === 12e6 && !afterRefusal.held, "the refused setting changed nothing");

  // Hold: no new points arrive, once those measured before it are in.
  await page.click("#hold");
  await inPage(page, "hold", () => window.ostrelLive.status.held);
  await inPage(page, "the points before the hold", () => {
    const live = window.ostrelLive;
    const now = performance.now();
    if (live.heldCount !== live.pointsSeen) { live.heldCount = live.pointsSeen; live.heldSince = now; }
    return now - live.heldSince > 500;
  });
  // That no sweep starts can only be seen over a while: a second. (Points
  // of the sweep given up may still be on their way on a loaded machine;
  // a new sweep's would come after a "sweep" event, which does not.)
  const heldSweep = await page.evaluate(() => window.ostrelLive.sweep);
  const statusBefore = await (await fetch(origin + "/api/status")).json();
  await new Promise((r) => setTimeout(r, 1000));
  check(await page.evaluate(() => window.ostrelLive.sweep) === heldSweep &&
        (await (await fetch(origin + "/api/status")).json()).sweeps === statusBefore.sweeps, "hold stops new points");

  // Without the token (or with another) a change is refused and nothing changes.
  for (const headers of [{}, { "X-Ostrel-Token": "0".repeat(32) }]) {
    const refused = await fetch(origin + "/api/settings", {
      method: "POST", headers: { ...headers, "Content-Type": "application/x-www-form-urlencoded" }, body: "stop=9M" });
    const run = await fetch(origin + "/api/run", { method: "POST", headers });
    const measure = await fetch(origin + "/api/calibration/measure", {
      method: "POST", headers: { ...headers, "Content-Type": "application/x-www-form-urlencoded" }, body: "standard=thru" });
    const upload = await fetch(origin + "/api/upload/calibration", { method: "POST", headers, body: "ostrel-calibration 1\n" });
    const save = await fetch(origin + "/api/calibration/save", { method: "POST", headers });
    check([refused, run, measure, upload, save].every((r) => r.status === 403),
          "a change, a measurement, an upload and a save without the right token get 403");
  }
  const unchanged = await (await fetch(origin + "/api/status")).json();
  check(unchanged.held && unchanged.settings.stop === 12e6 && unchanged.measuring === "" && !existsSync(benchCal),
        "the refused requests changed nothing");

  // The downloads, through the page's own links, equal the sweep tool's files.
  await page.click("#tab-save");
  const csv = (await downloaded(page, downloads, "#download-csv", "sweep.csv")).toString();
  const s2p = (await downloaded(page, downloads, "#download-s2p", "sweep.s2p")).toString();
  const toolS2p = path.join(work, "tool.s2p");
  const narrowPlan = ["--start", "5M", "--stop", "12M", "--points", "51", "--averages", "2"];
  const narrowCsv = sweepTool([...narrowPlan, "--touchstone", toolS2p]);
  check(withoutTiming(csv) === withoutTiming(narrowCsv), "the CSV download equals the sweep tool's CSV (but for the clock columns)");
  check(s2p === readFileSync(toolS2p, "utf8"), "the Touchstone download is the sweep tool's file, byte for byte");
  await page.click("#tab-sweep");
  await page.click("#hold");  // run again
  await inPage(page, "running", () => !window.ostrelLive.status.held);

  // ---- calibration from the page -------------------------------------------------
  await page.click("#tab-calibration");
  await page.waitForSelector("#cal-measure-thru:not([disabled])", { visible: true, timeout: WAIT });
  await page.click("#cal-measure-thru");
  await inPage(page, "the thru measured", () => {
    const s = window.ostrelLive.status;
    return s.measuring === "" && s.bench.standards.some((t) => t.name === "thru" && t.measured !== "");
  });
  const thruState = await page.evaluate(() => document.querySelector("#cal-row-thru .state").textContent);
  check(/^measured \d{4}-\d\d-\d\dT/.test(thruState), "the thru's state says when it was measured: " + thruState);
  await page.click("#cal-apply");
  await inPage(page, "the calibrated state", () => window.ostrelLive.status.calibrated);
  const since = await lastSweep(page);
  // The filter divided by itself as the thru: 0 dB at every point.
  const calibrated = await completeSweep(page, "a calibrated sweep", since, 51,
    "last.rows.every((r) => r.split(',')[last.header.indexOf('calibrated')] === '1')");
  check(calibrated.magnitude.every((db) => Math.abs(db) < 1e-6), "the calibrated sweep reads 0 dB through the thru");
  const calState = await page.evaluate(() => [document.getElementById("cal-state").textContent, document.getElementById("status").textContent]);
  check(/^calibrated/.test(calState[0]) && calState[1].includes(calState[0]), "the page shows the calibrated state: " + calState[0]);

  // Save writes the file given at start; the download is the same file; sent
  // up again, it is taken and applies.
  await page.click("#cal-save");
  await inPage(page, "the saved note", () => /saved/.test(document.getElementById("message").textContent));
  const calFile = (await downloaded(page, downloads, "#cal-download", "ostrel.cal")).toString();
  check(/^ostrel-calibration 1\n/.test(calFile) && existsSync(benchCal) && readFileSync(benchCal, "utf8") === calFile,
        "Save wrote the calibration file given at start, and the download is the same file");
  const upload = await page.$("#cal-upload");
  await upload.uploadFile(path.join(downloads, "ostrel.cal"));
  await upload.dispose();
  await inPage(page, "the upload taken", () => /loaded/.test(document.getElementById("message").textContent));
  await page.click("#cal-apply");
  await inPage(page, "applied again", () => window.ostrelLive.status.calibrated && !window.ostrelLive.status.bench.changed);
  const badCal = path.join(work, "bad.cal");
  writeFileSync(badCal, "ostrel-calibration 1\npoints many\n");
  const badUpload = await page.$("#cal-upload");
  await badUpload.uploadFile(badCal);
  await badUpload.dispose();
  const badMessage = await inPage(page, "the refusal of a bad file",
    () => /not a calibration file/.test(document.getElementById("message").textContent) && document.getElementById("message").textContent);
  check(/line 2/.test(badMessage), "a file that is not a calibration is refused, naming its line: " + badMessage);

  // ---- markers -------------------------------------------------------------------
  await page.click("#tab-markers");
  let at = await chartPoint(page, 0, 8e6);
  await page.mouse.click(at.x, at.y);
  await inPage(page, "a placed marker", () => window.ostrelLive.placed.length === 1);
  // Dragged from where it is to 9 MHz: it follows to the point nearest the pointer.
  at = await chartPoint(page, 0, await page.evaluate(() => window.ostrelLive.placed[0].hz));
  const to = await chartPoint(page, 0, 9e6);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move((at.x + to.x) / 2, at.y, { steps: 4 });
  await page.mouse.move(to.x, at.y, { steps: 4 });
  await page.mouse.up();
  const dragged = await page.evaluate(() => window.ostrelLive.placed.map((m) => m.hz));
  check(dragged.length === 1 && Math.abs(dragged[0] - 9e6) < 0.2e6, "a dragged marker follows the pointer: " + dragged.join(","));
  check(await page.evaluate(() => document.querySelectorAll("#placed tr").length === 1), "the marker table has a row for it");
  // A second marker, and the first as the one the deltas are read against.
  at = await chartPoint(page, 0, 10e6);
  await page.mouse.click(at.x, at.y);
  await inPage(page, "a second marker", () => window.ostrelLive.placed.length === 2);
  await page.select("#delta-to", "1");
  await inPage(page, "the delta marker", () => window.ostrelLive.deltaTo === 1);
  // ---- a reference, and the maths against it -------------------------------------
  await page.click("#tab-reference");
  await page.click("#ref-store");
  await inPage(page, "the stored reference", () => /^sweep \d+$/.test(window.ostrelLive.status.reference || ""));
  await page.select("#ref-math", "data/reference");
  await inPage(page, "the maths", () => window.ostrelLive.status.math === "data/reference");
  const stored = await lastSweep(page);
  const ratio = await completeSweep(page, "a sweep divided by the reference", stored, 51,
    "last.header.includes('data_over_reference_db')");
  const overColumn = ratio.header.indexOf("data_over_reference_db");
  const over = ratio.rows.map((r) => Number(r.split(",")[overColumn]));
  check(over.every((db) => Math.abs(db) < 1e-6), "the sweep divided by itself stored as the reference reads 0 dB");
  const mathChart = await page.evaluate(() => {
    const chart = window.ostrelLive.charts.find((c) => c.format === "math");
    return chart && chart.plot ? chart.plot.data[1].every((v) => v === 0) : false;
  });
  check(mathChart, "the maths chart draws data / reference at 0 dB");
  // A Touchstone file sent as the reference: the sweep tool's, of the
  // filter over the same plan, drawn beside the (calibrated) trace.
  const refUpload = await page.$("#ref-upload");
  await refUpload.uploadFile(toolS2p);
  await refUpload.dispose();
  await inPage(page, "the file as the reference", () => window.ostrelLive.status.reference === "tool.s2p");
  const sent = await completeSweep(page, "a sweep beside the file", await lastSweep(page), 51,
    "last.header.includes('reference_db')");
  const referenceColumn = sent.header.indexOf("reference_db");
  const toolDb = table(narrowCsv).rows.map((r) => Number(r[table(narrowCsv).header.indexOf("s21_db")]));
  check(sent.rows.every((r, i) => Math.abs(Number(r.split(",")[referenceColumn]) - toolDb[i]) < 0.01),
        "the Touchstone file sent as the reference reads as the sweep tool's |S21|");
  await page.click("#ref-clear");
  await inPage(page, "no reference", () => window.ostrelLive.status.reference === null);

  // ---- zoom ------------------------------------------------------------------------
  // A range dragged across the phase chart is swept: 8 to 10 MHz, inside the
  // calibration's span, which is then interpolated to the new plan.
  const from = await chartPoint(page, 1, 8e6, 0.3), till = await chartPoint(page, 1, 10e6, 0.3);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(till.x, till.y, { steps: 8 });
  await page.mouse.up();
  const zoomed = await inPage(page, "the zoomed span", () => {
    const s = window.ostrelLive.status.settings;
    return s && s.stop - s.start < 3e6 && s;
  });
  check(Math.abs(zoomed.start - 8e6) < 0.3e6 && Math.abs(zoomed.stop - 10e6) < 0.3e6,
        "a range dragged across a chart is swept: " + zoomed.startText + " to " + zoomed.stopText);
  await completeSweep(page, "a zoomed sweep", 0, 51, "last.frequency[0] >= 7.6e6 && last.frequency[50] <= 10.4e6");
  check(await page.evaluate(() => window.ostrelLive.placed.length === 2), "the drag that zoomed placed no marker");
  const zoomedStatus = await inPage(page, "the calibration interpolated",
    () => window.ostrelLive.status.interpolatedFrom > 0 && window.ostrelLive.status);
  check(zoomedStatus.calibrated && zoomedStatus.interpolatedFrom === 51,
        "the zoomed sweep stays calibrated, interpolated from the calibration's 51 points");
  // The full span lies beyond the calibration's: first without it.
  await page.click("#tab-calibration");
  await page.click("#cal-remove");
  await inPage(page, "uncalibrated", () => !window.ostrelLive.status.calibrated);
  await page.click("#tab-sweep");
  await page.click("#full-span");
  await inPage(page, "the full span", () => window.ostrelLive.status.settings.start === 5e6 && window.ostrelLive.status.settings.stop === 15e6);
  await completeSweep(page, "a sweep of the full span", 0, 51, "Math.abs(last.frequency[50] - 15e6) < 2");
  check(true, "Full span sweeps the span the run started with");
  await page.click("#tab-markers");
  // The readouts are the layer's, for a sweep of the full span after the
  // markers were placed: the sweep tool's for the same sweep (the same
  // plan, markers and delta) read the same, line for line.
  const placedAt = await page.evaluate(() => ({ hz: window.ostrelLive.placed.map((m) => m.hz), sweep: window.ostrelLive.sweep }));
  const readouts = await inPage(page, "the markers' readouts", (sweep) => {
    const r = window.ostrelLive.readouts;
    return r && r.sweep > sweep && /^marker 2 - marker 1: /m.test(r.text) && r;
  }, placedAt.sweep);
  const markerLines = (text) => text.split("\n").filter((l) => /^marker \d/.test(l));
  const toolMarkers = path.join(work, "tool-markers.txt");
  sweepTool([...plan, ...placedAt.hz.flatMap((hz) => ["--marker", String(hz)]),
             "--delta-to", "1", "--markers-file", toolMarkers]);
  const toolLines = markerLines(readFileSync(toolMarkers, "utf8"));
  check(toolLines.length === 3 && JSON.stringify(markerLines(readouts.text)) === JSON.stringify(toolLines),
        "the placed and delta markers read as the sweep tool's for the same sweep: " + toolLines.join(" | "));
  const shown = await page.evaluate(() => [...document.querySelectorAll("#placed .readout")].map((c) => c.textContent));
  check(shown.length === 2 && shown[0] === toolLines[0] && shown[1] === toolLines[1] + "\n" + toolLines[2],
        "the marker table shows those readouts: " + JSON.stringify(shown));

  // ---- the time domain ------------------------------------------------------------------
  // The maths chart, without a reference now, turned to the time domain:
  // it draws the server's transform of the last complete sweep, as
  // /api/timedomain gives it.
  const tdChart = await page.evaluate(() => window.ostrelLive.charts.find((c) => c.format === "math").id);
  await page.select("#chart-" + tdChart + " .format", "td");
  const td = await inPage(page, "the time-domain chart", (id) => {
    const chart = window.ostrelLive.charts.find((c) => c.id === id);
    return chart && chart.tdData && chart.plot && chart.plot.data[0].length > 0 &&
      { sweep: chart.tdData.sweep, time: chart.plot.data[0], impulse: chart.plot.data[1] };
  }, tdChart);
  // Without noise every sweep of the plan reads the same, so any later sweep's transform is the same too.
  const served = await (await fetch(origin + "/api/timedomain?mode=bandpass&window=hann")).json();
  check(td.time.length > 50 && JSON.stringify(served.timeNs) === JSON.stringify(td.time) &&
        JSON.stringify(served.impulse) === JSON.stringify(td.impulse),
        "the time-domain chart draws the server's band-pass impulse of the last sweep (" + td.time.length + " points)");
  await page.click("#tab-markers");
  if (screenshotPath) await page.screenshot({ path: screenshotPath.replace(/\.png$/, "-workbench.png") });

  // ---- the charts as PNG ---------------------------------------------------------------
  await page.click("#tab-save");
  const png = await downloaded(page, downloads, "#save-png", "ostrel-live.png");
  check(png.length > 10000 && png.subarray(1, 4).toString() === "PNG", "the charts download as a PNG (" + png.length + " bytes)");

  check(consoleErrors.length === 0, "no console errors" + (consoleErrors.length ? ": " + consoleErrors.join("; ") : ""));
  await page.close();
  await stopLive(live);

  // ---- calibrations one standard at a time -------------------------------------------
  // The simulated instrument's device is fixed for a run, so each standard
  // is measured in a run of its own, as if it were put on the port, into the
  // one file that Save writes; the last run applies it. What the page then
  // says of the calibration.
  async function calibrateByRuns(args, file, environment, standards) {
    let state = "";
    for (const standard of standards) {
      const run = startLive([...args, "--calibration", file], { ...environment, OSTREL_SIM_DUT: standard });
      const p = await openPage(browser, await addressOf(run));
      await p.click("#tab-calibration");
      // The standards' rows come with the first status, on the stream.
      await p.waitForSelector("#cal-measure-" + standard + ":not([disabled])", { visible: true, timeout: WAIT });
      await p.click("#cal-measure-" + standard);
      await inPage(p, "the " + standard + " measured", (name) =>
        window.ostrelLive.status.bench.standards.some((t) => t.name === name && t.measured !== ""), standard);
      await p.click("#cal-save");
      await inPage(p, "the saved note", () => /saved/.test(document.getElementById("message").textContent));
      if (standard === standards[standards.length - 1]) {
        await p.click("#cal-apply");
        // The run may have started calibrated with the standards of the
        // runs before; the state applied names every standard.
        await inPage(p, "the calibrated state naming every standard", (names) =>
          window.ostrelLive.status.calibrated &&
          names.every((name) => document.getElementById("cal-state").textContent.includes(name)), standards);
        state = await p.evaluate(() => document.getElementById("cal-state").textContent);
      }
      await p.close();
      await stopLive(run);
    }
    return state;
  }

  // A thru and an isolation (both ports terminated) through cables that
  // lose 2 dB and a leakage past the device of -40 dB; then the filter
  // through them, corrected as the sweep tool corrects it.
  const cables = { OSTREL_SIM_FIXTURE_LOSS_DB: "2", OSTREL_SIM_ISOLATION_DB: "-40" };
  const cablesCal = path.join(work, "cables.cal");
  const cablesState = await calibrateByRuns(plan, cablesCal, cables, ["thru", "isolation"]);
  check(/thru/.test(cablesState) && /isolation/.test(cablesState), "the thru and the isolation measured from the page apply: " + cablesState);
  const filterLive = startLive([...plan, "--calibration", cablesCal], { ...cables, OSTREL_SIM_DUT: "bandpass" });
  const filterPage = await openPage(browser, await addressOf(filterLive));
  const corrected = await completeSweep(filterPage, "a sweep through the calibrated cables", 0, 51);
  const sameFilter = pageAsTool(corrected, sweepTool([...plan, "--calibration", cablesCal], { ...cables, OSTREL_SIM_DUT: "bandpass" }));
  check(sameFilter.page === sameFilter.tool && (await status(filterPage)).isolation,
        "the filter through that calibration reads as the sweep tool's --calibration CSV, the isolation taken out");
  await filterPage.close();
  await stopLive(filterLive);

  // An open, a short and a load behind the bridge.
  const reflection = ["--reflection", "--start", "5M", "--stop", "15M", "--points", "51"];
  const bridgeCal = path.join(work, "bridge.cal");
  const bridgeState = await calibrateByRuns(reflection, bridgeCal, { OSTREL_SIM_PATH: "reflection" }, ["open", "short", "load"]);
  check(/open/.test(bridgeState) && /short/.test(bridgeState) && /load/.test(bridgeState),
        "the open, short and load measured from the page apply: " + bridgeState);

  // The series resonator through that calibration: the sweep tool's rows,
  // the Smith chart and the .s1p file.
  const onePort = { OSTREL_SIM_PATH: "reflection", OSTREL_SIM_DUT: "series-rlc" };
  const reflectionLive = startLive([...reflection, "--calibration", bridgeCal], onePort);
  const smithPage = await openPage(browser, await addressOf(reflectionLive));
  await allowDownloads(smithPage, downloads);
  const s11 = await completeSweep(smithPage, "a complete reflection sweep", 0, 51);
  await smithPage.click("#hold");  // the download is then of this sweep
  await inPage(smithPage, "hold", () => window.ostrelLive.status.held);
  const held = await smithPage.evaluate(() => window.ostrelLive.lastComplete);
  const toolS1p = path.join(work, "tool.s1p");
  const reflectionCsv = sweepTool([...reflection, "--calibration", bridgeCal, "--touchstone", toolS1p], onePort);
  const sameS11 = pageAsTool(held, reflectionCsv);
  check(s11.rows.length === 51 && table(reflectionCsv).header.includes("s11_db") && sameS11.page === sameS11.tool,
        "a calibrated reflection sweep's rows equal the sweep tool's --reflection --calibration CSV");
  const smith = await smithPage.evaluate(() => ({
    formats: window.ostrelLive.charts.map((c) => c.format), points: window.ostrelLive.smithPoints,
    fits: document.documentElement.scrollHeight <= innerHeight,
  }));
  check(smith.formats.includes("smith") && smith.points === 51 && smith.fits,
        "the Smith chart shows the whole sweep in the default layout, without scrolling: " + smith.formats.join(", "));
  await smithPage.click("#tab-save");
  const s1p = (await downloaded(smithPage, downloads, "#download-s2p", "sweep.s1p")).toString();
  check(s1p === readFileSync(toolS1p, "utf8"), "the .s1p download is the sweep tool's file, byte for byte");
  if (screenshotPath) await smithPage.screenshot({ path: screenshotPath.replace(/\.png$/, "-reflection.png") });
  await smithPage.close();
  await stopLive(reflectionLive);

  // ---- 10,001 points at the simulator's instant time -------------------------------------
  const large = startLive(["--start", "1M", "--stop", "60M", "--points", "10001"], { OSTREL_SIM_TIME: "instant" });
  const largePage = await openPage(browser, await addressOf(large));
  const first = await completeSweep(largePage, "a complete sweep of 10,001 points", 0, 10001);
  const later = await completeSweep(largePage, "two more complete sweeps of 10,001 points", first.sweep + 1, 10001);
  const counts = await largePage.evaluate(() => ({
    status: document.getElementById("status").textContent, batches: window.ostrelLive.batches,
    points: window.ostrelLive.pointsSeen, seen: window.ostrelLive.sweepsSeen,
  }));
  check(later.sweep > first.sweep && /complete sweeps/.test(counts.status) && counts.seen >= 2,
        "10,001 points at instant time reach the page as complete sweeps: " + counts.status);
  check(counts.batches * 20 < counts.points + 20 * counts.seen,
        "the points come in batches, not one message a point: " + counts.points + " points in " + counts.batches + " batches");
  await largePage.close();
  await stopLive(large);
  check(consoleErrors.length === 0, "no console errors on the other pages" + (consoleErrors.length ? ": " + consoleErrors.join("; ") : ""));
} catch (error) {
  check(false, String(error && error.stack || error));
} finally {
  if (browser) await browser.close();
  if (crossOrigin) crossOrigin.close();
  for (const run of running) await stopLive(run);
  rmSync(work, { recursive: true, force: true });
}
process.exit(failures === 0 ? 0 : 1);
