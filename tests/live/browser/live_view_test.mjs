// ostrel-live in a real browser: the system's Chromium, headless, driven by
// puppeteer-core, against ostrel-live on the simulated instrument (noise off,
// so that two sweeps of the same plan read the same).
//
//   node live_view_test.mjs OSTREL_LIVE OSTREL_SWEEP SCREENSHOT.png
//
// Chromium is found on PATH (chromium, chromium-browser) or in OSTREL_CHROMIUM.
// Exits 77 when there is none, 0 when every check passed, 1 otherwise.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [livePath, sweepPath, screenshotPath] = process.argv.slice(2);
// Noise off, so that two sweeps of one plan read the same; one date for
// the files of both programs.
const simulator = { OSTREL_SIM_NOISE: "0", OSTREL_SIM_TIME: "1", SOURCE_DATE_EPOCH: "1797465600" };
const plan = ["--start", "5M", "--stop", "15M", "--points", "51", "--averages", "2"];
// Clock readings, which no two runs share.
const timingColumns = new Set(["dds_us", "start_us", "done_us"]);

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

// The sweep tool's CSV (stdout) for the same settings.
function sweepTool(args, extra = {}) {
  const run = spawnSync(sweepPath, args, { env: environment({ ...simulator, ...extra, OSTREL_SIM_TIME: "instant" }) });
  if (run.status !== 0) throw new Error("ostrel-sweep failed: " + run.stderr);
  return run.stdout.toString();
}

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

async function until(what, predicate, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const chromium = findChromium();
if (!chromium) {
  console.log("no Chromium on PATH or in OSTREL_CHROMIUM: skipped");
  process.exit(77);
}

// ostrel-live on the simulated instrument: the process, what it prints,
// and how it ended once it has.
function startLive(args, extra = {}) {
  const run = { out: "", err: "" };
  run.process = spawn(livePath, ["--port", "0", ...args], { env: environment({ ...simulator, ...extra }) });
  run.process.stdout.on("data", (d) => (run.out += d));
  run.process.stderr.on("data", (d) => (run.err += d));
  run.exited = new Promise((resolve) => run.process.on("exit", (code, signal) => resolve({ code, signal })));
  return run;
}

async function stopLive(run) {
  run.process.kill("SIGINT");
  const end = await run.exited;
  check(end.code === 0, "ostrel-live exits 0 on SIGINT (" + JSON.stringify(end) + ")");
  if (end.code !== 0) console.log(run.err);
}

async function downloaded(page, downloads, link, name) {
  await page.click(link);
  const file = path.join(downloads, name);
  await until("the download of " + name,
              () => existsSync(file) && readdirSync(downloads).every((f) => !f.endsWith(".crdownload")));
  return readFileSync(file, "utf8");
}

const live = startLive(plan);
let reflectionLive = null;
let crossOrigin = null;

const profile = mkdtempSync(path.join(tmpdir(), "ostrel-live-chromium-"));
const downloads = mkdtempSync(path.join(tmpdir(), "ostrel-live-downloads-"));
let browser;
try {
  const address = await until("the address ostrel-live prints", () => (live.out.match(/http:\/\/\S+/) || [])[0]);
  const origin = new URL(address).origin;
  const token = new URL(address).searchParams.get("token");

  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--window-size=1280,860"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile,
                                     defaultViewport: { width: 1280, height: 860 } });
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
  check(framedStatuses.every((status) => status === 403),
        "another origin's 16 frames of the stream are refused: " + framedStatuses.join(","));

  const page = await browser.newPage();
  const streamStatuses = [];
  page.on("response", (r) => { if (r.url().startsWith(origin + "/api/stream")) streamStatuses.push(r.status()); });
  const consoleErrors = [];
  // The one error the test provokes on purpose, the refused setting's 400,
  // is the browser's note of that response, not the page's.
  page.on("console", (m) => {
    const refusal = /\/api\/settings$/.test(m.location()?.url || "") && /status of 400/.test(m.text());
    if (m.type() === "error" && !refusal) consoleErrors.push(m.text());
  });
  page.on("pageerror", (e) => consoleErrors.push(String(e)));
  await page.goto(address, { waitUntil: "load" });

  // A full trace: a complete sweep with every point drawn.
  const complete = await until("a complete sweep", () => page.evaluate(() => {
    const last = window.ostrelLive.lastComplete;
    return last && last.rows.length === 51 && last.magnitude.every((v) => v !== null) ? last : null;
  }));
  const planned = (sweep) => sweep.rows.map((r) => Number(r.split(",")[sweep.header.indexOf("planned_hz")]));
  check(streamStatuses.length === 1 && streamStatuses[0] === 200,
        "the page's own stream is answered beside the other origin's frames: " + streamStatuses.join(","));
  const span = planned(complete);
  check(span[0] === 5e6 && span[50] === 15e6 && Math.abs(complete.frequency[50] - 15e6) < 2,
        "a full trace from 5 to 15 MHz");

  // What the page draws is what the sweep tool measures for the same settings.
  const tool = table(sweepTool(plan));
  const pageRows = complete.rows.map((r) => r.split(","));
  const column = (t, rows, name) => rows.map((cells) => cells[t.header.indexOf(name)]);
  const measured = tool.header.filter((name) => !timingColumns.has(name));
  check(measured.every((name) => JSON.stringify(column(tool, pageRows, name)) ===
                                 JSON.stringify(column(tool, tool.rows, name))),
        "the page's rows equal the sweep tool's CSV in every measured column");
  const plotted = (name) => column(tool, tool.rows, name).map((t) => (t === "nan" ? null : Number(t)));
  check(JSON.stringify(complete.magnitude) === JSON.stringify(plotted("s21_db")) &&
        JSON.stringify(complete.phase) === JSON.stringify(plotted("s21_deg")),
        "the plotted |S21| and phase equal the sweep tool's s21_db and s21_deg");

  // A new stop frequency through the controls: the next sweep spans it.
  await page.click("#stop", { clickCount: 3 });
  await page.type("#stop", "12M");
  await page.click("#apply");
  const narrowed = await until("a sweep to 12 MHz", () => page.evaluate(() => {
    const last = window.ostrelLive.lastComplete;
    return last && Math.abs(last.frequency[last.frequency.length - 1] - 12e6) < 2 && last.rows.length === 51
      ? last : null;
  }));
  const narrowSpan = planned(narrowed);
  check(narrowSpan[0] === 5e6 && narrowSpan[50] === 12e6 && narrowSpan.length === 51,
        "the sweep after the change spans 5 to 12 MHz");

  // A setting that makes no sweep: the page says why, the sweep goes on.
  await page.click("#stop", { clickCount: 3 });
  await page.type("#stop", "2M");
  await page.click("#apply");
  const message = await until("the refusal", () => page.$eval("#message", (e) => e.textContent));
  check(/below the start/.test(message), "a stop below the start is refused in words: " + message);
  const afterRefusal = await (await fetch(origin + "/api/status")).json();
  check(afterRefusal.settings.stop === 12e6 && !afterRefusal.held, "the refused setting changed nothing");

  // Hold: no new points arrive.
  await page.click("#hold");
  await until("hold", () => page.evaluate(() => window.ostrelLive.status.held));
  // Points measured before the hold may still be on their way.
  await new Promise((r) => setTimeout(r, 300));
  const heldAt = await page.evaluate(() => window.ostrelLive.pointsSeen);
  await new Promise((r) => setTimeout(r, 600));
  check(await page.evaluate(() => window.ostrelLive.pointsSeen) === heldAt, "hold stops new points");

  // Without the token (or with another) a change is refused and nothing changes.
  for (const headers of [{}, { "X-Ostrel-Token": "0".repeat(32) }]) {
    const refused = await fetch(origin + "/api/settings", {
      method: "POST", headers: { ...headers, "Content-Type": "application/x-www-form-urlencoded" },
      body: "stop=9M" });
    const run = await fetch(origin + "/api/run", { method: "POST", headers });
    check(refused.status === 403 && run.status === 403, "a change without the right token gets 403");
  }
  const status = await (await fetch(origin + "/api/status")).json();
  check(status.held && status.settings.stop === 12e6, "the refused requests changed nothing");

  // The downloads, through the page's own links, equal the sweep tool's files.
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const csv = await downloaded(page, downloads, "#download-csv", "sweep.csv");
  const s2p = await downloaded(page, downloads, "#download-s2p", "sweep.s2p");
  const toolS2p = path.join(downloads, "tool.s2p");
  const narrowPlan = ["--start", "5M", "--stop", "12M", "--points", "51", "--averages", "2"];
  const toolCsv = sweepTool([...narrowPlan, "--touchstone", toolS2p]);
  check(table(csv).header.join() === table(toolCsv).header.join() && withoutTiming(csv) === withoutTiming(toolCsv),
        "the CSV download equals the sweep tool's CSV (but for the clock columns)");
  check(s2p === readFileSync(toolS2p, "utf8"), "the Touchstone download is the sweep tool's file, byte for byte");

  await page.click("#hold");  // run again, for a lively screenshot
  await until("running", () => page.evaluate(() => !window.ostrelLive.status.held));
  await new Promise((r) => setTimeout(r, 300));
  check(consoleErrors.length === 0, "no console errors" + (consoleErrors.length ? ": " + consoleErrors.join("; ") : ""));
  if (screenshotPath) await page.screenshot({ path: screenshotPath });
  await page.close();

  // A reflection sweep: |S11| and its phase, the Smith chart, the .s1p file.
  const reflection = ["--reflection", "--start", "5M", "--stop", "15M", "--points", "51"];
  const onePort = { OSTREL_SIM_PATH: "reflection" };
  reflectionLive = startLive(reflection, onePort);
  const reflectionAddress = await until("the address ostrel-live prints",
                                        () => (reflectionLive.out.match(/http:\/\/\S+/) || [])[0]);
  const smithPage = await browser.newPage();
  smithPage.on("pageerror", (e) => consoleErrors.push(String(e)));
  await smithPage.goto(reflectionAddress, { waitUntil: "load" });
  const s11 = await until("a complete reflection sweep", () => smithPage.evaluate(() => {
    const last = window.ostrelLive.lastComplete;
    return last && last.rows.length === 51 ? last : null;
  }));
  await smithPage.click("#hold");  // the download is then of this sweep
  await until("hold", () => smithPage.evaluate(() => window.ostrelLive.status.held));
  const toolS1p = path.join(downloads, "tool.s1p");
  const reflectionCsv = sweepTool([...reflection, "--touchstone", toolS1p], onePort);
  check(table(reflectionCsv).header.includes("s11_db") &&
        withoutTiming([s11.header.join(","), ...s11.rows].join("\n")) === withoutTiming(reflectionCsv),
        "a reflection sweep's rows equal the sweep tool's --reflection CSV (but for the clock columns)");
  check(await smithPage.evaluate(() => !document.getElementById("smith").hidden &&
                                       window.ostrelLive.smithPoints === 51),
        "the Smith chart shows the whole sweep");
  const cdp2 = await smithPage.createCDPSession();
  await cdp2.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const s1p = await downloaded(smithPage, downloads, "#download-s2p", "sweep.s1p");
  check(s1p === readFileSync(toolS1p, "utf8"), "the .s1p download is the sweep tool's file, byte for byte");
  if (screenshotPath) {
    await smithPage.screenshot({ path: screenshotPath.replace(/\.png$/, "-reflection.png"), fullPage: true });
  }
  check(consoleErrors.length === 0, "no console errors on the reflection page" +
        (consoleErrors.length ? ": " + consoleErrors.join("; ") : ""));
} catch (error) {
  check(false, String(error && error.stack || error));
} finally {
  if (browser) await browser.close();
  if (crossOrigin) crossOrigin.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(downloads, { recursive: true, force: true });
  await stopLive(live);
  if (reflectionLive) await stopLive(reflectionLive);
}
process.exit(failures === 0 ? 0 : 1);
