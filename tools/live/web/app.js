// The live view's page: the stream of points drawn as they come, and the
// controls. window.ostrelLive holds what is drawn, for scripts and tests.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";

const live = {
  header: [],       // the CSV columns of the sweep being drawn
  sweep: 0,         // its number
  frequency: [],    // Hz, one entry a point of the plan
  magnitude: [],    // dB, null where not measured or out of range
  phase: [],        // degrees, likewise
  rows: [],         // the CSV rows of the sweep being drawn
  lastComplete: null, // {sweep, header, rows, frequency, magnitude, phase}
  sweepsSeen: 0,
  pointsSeen: 0,
  status: {},
  markerPoints: [], // the last complete sweep's markers: {name, hz, db}
  reflection: false, // S11 (with a Smith chart) instead of S21
  smithPoints: 0,    // points drawn on the Smith chart at the last redraw
};
window.ostrelLive = live;

const $ = (id) => document.getElementById(id);

function unitFor(spanHz) {
  if (spanHz >= 1e9) return [1e9, "GHz"];
  if (spanHz >= 1e6) return [1e6, "MHz"];
  if (spanHz >= 1e3) return [1e3, "kHz"];
  return [1, "Hz"];
}

// The markers on the magnitude plot: a ring and the marker's name.
function drawMarkers(u) {
  const ctx = u.ctx;
  ctx.save();
  ctx.strokeStyle = ctx.fillStyle = "#0b7a3b";
  ctx.lineWidth = 1.5 * devicePixelRatio;
  ctx.font = 11 * devicePixelRatio + "px system-ui, sans-serif";
  for (const m of live.markerPoints) {
    const x = u.valToPos(m.hz, "x", true), y = u.valToPos(m.db, "y", true);
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    ctx.beginPath();
    ctx.arc(x, y, 4 * devicePixelRatio, 0, 2 * Math.PI);
    ctx.stroke();
    ctx.fillText(m.name, x + 6 * devicePixelRatio, y - 6 * devicePixelRatio);
  }
  ctx.restore();
}

function makePlot(element, label, unit, logarithmic, withMarkers) {
  const opts = {
    hooks: withMarkers ? { draw: [drawMarkers] } : {},
    width: 800, height: 300,
    cursor: { sync: { key: "ostrel" } },
    legend: { live: true },
    scales: { x: logarithmic ? { time: false, distr: 3 } : { time: false } },
    axes: [
      { label: "frequency", values: (u, ticks) => {
          const span = u.scales.x.max - u.scales.x.min;
          const [scale, name] = unitFor(Math.max(Math.abs(u.scales.x.max || 0), span));
          return ticks.map((t) => +(t / scale).toPrecision(6) + " " + name);
        } },
      { label: label + " (" + unit + ")", size: 60 },
    ],
    series: [
      { label: "frequency", value: (u, v) => v == null ? "–" : (v / 1e6).toFixed(6) + " MHz" },
      { label, stroke: label.startsWith("|") ? "#1f5fbf" : "#bf4f1f", width: 1.5, spanGaps: false,
        value: (u, v) => v == null ? "–" : v.toFixed(3) + " " + unit },
    ],
  };
  return new uPlot(opts, [[], []], element);
}

let magnitudePlot, phasePlot, plotsMadeFor = null;
// The plots, made anew when the axis changes between linear and
// logarithmic, or the quantity between S21 and S11.
function makePlots(logarithmic, reflection) {
  const key = logarithmic + "/" + reflection;
  if (plotsMadeFor === key) return;
  plotsMadeFor = key;
  if (magnitudePlot) { magnitudePlot.destroy(); phasePlot.destroy(); }
  magnitudePlot = makePlot($("magnitude"), reflection ? "|S11|" : "|S21|", "dB", logarithmic, true);
  phasePlot = makePlot($("phase"), "phase", "°", logarithmic);
  fitPlots();
}

function fitPlots() {
  const width = Math.max(300, $("plots").clientWidth - 16);
  magnitudePlot.setSize({ width, height: 300 });
  phasePlot.setSize({ width, height: 260 });
}
window.addEventListener("resize", fitPlots);
makePlots(false, false);

// The Smith chart: the grid of constant resistance and reactance
// (normalised to 50 ohm), and S11 as a line from point to point.
function drawSmith() {
  const canvas = $("smith-chart");
  const ctx = canvas.getContext("2d");
  const size = canvas.width, r = size / 2 - 12, cx = size / 2, cy = size / 2;
  const at = (re, im) => [cx + re * r, cy - im * r];
  ctx.clearRect(0, 0, size, size);
  ctx.save();
  ctx.beginPath();
  ctx.arc(cx, cy, r, 0, 2 * Math.PI);
  ctx.fillStyle = "#fff";
  ctx.fill();
  ctx.strokeStyle = "#1d2330";
  ctx.lineWidth = 1;
  ctx.stroke();
  ctx.clip();
  ctx.strokeStyle = "#c9ced8";
  for (const g of [0.2, 0.5, 1, 2, 5]) {
    // Resistance g: centre (g/(g+1), 0), radius 1/(g+1).
    ctx.beginPath();
    ctx.arc(cx + r * g / (g + 1), cy, r / (g + 1), 0, 2 * Math.PI);
    ctx.stroke();
    // Reactance +-g: centre (1, +-1/g), radius 1/g.
    for (const sign of [1, -1]) {
      ctx.beginPath();
      ctx.arc(cx + r, cy - sign * r / g, r / g, 0, 2 * Math.PI);
      ctx.stroke();
    }
  }
  ctx.beginPath();
  ctx.moveTo(cx - r, cy);
  ctx.lineTo(cx + r, cy);
  ctx.stroke();
  ctx.strokeStyle = "#1f5fbf";
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  let drawn = 0, pen = false;
  for (let i = 0; i < live.magnitude.length; i++) {
    const db = live.magnitude[i], deg = live.phase[i];
    if (db === null || deg === null) { pen = false; continue; }
    const m = Math.pow(10, db / 20), a = deg * Math.PI / 180;
    const [x, y] = at(m * Math.cos(a), m * Math.sin(a));
    if (pen) ctx.lineTo(x, y); else ctx.moveTo(x, y);
    pen = true;
    drawn++;
  }
  ctx.stroke();
  ctx.restore();
  live.smithPoints = drawn;
}

let drawPending = false;
function draw() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    magnitudePlot.setData([live.frequency, live.magnitude]);
    phasePlot.setData([live.frequency, live.phase]);
    if (live.reflection) drawSmith();
  });
}

// A CSV row's values: |S21| (or of a reflection sweep |S11|) in dB and its
// phase in degrees, null where the row says "nan" (not measured, or out of
// the converters' range).
function pointValues(row) {
  const cells = row.split(",");
  const col = (name) => { const i = live.header.indexOf(name); return i < 0 ? undefined : cells[i]; };
  const number = (text) => {
    const value = text === undefined ? NaN : Number(text);
    return Number.isFinite(value) ? value : null;
  };
  const s = live.reflection ? "s11" : "s21";
  return { frequency: number(col("planned_hz")), magnitude: number(col(s + "_db")), phase: number(col(s + "_deg")) };
}

function beginSweep(start) {
  const samePlan = live.frequency.length === start.frequencies.length &&
    live.frequency.every((f, i) => f === start.frequencies[i]) &&
    live.header.join(",") === start.header;
  live.reflection = start.header.split(",").includes("s11_db");
  makePlots(start.settings.spacing === "log", live.reflection);
  $("smith").hidden = !live.reflection;
  $("download-s2p").href = live.reflection ? "/api/sweep.s1p" : "/api/sweep.s2p";
  $("download-s2p").download = live.reflection ? "sweep.s1p" : "sweep.s2p";
  live.sweep = start.sweep;
  live.header = start.header.split(",");
  live.rows = [];
  if (!samePlan) {
    // A new plan: nothing of the old trace belongs to it.
    live.frequency = start.frequencies.slice();
    live.magnitude = new Array(start.points).fill(null);
    live.phase = new Array(start.points).fill(null);
  }
  showSettings(start.settings);
  draw();
}

function addPoint(index, row, previous) {
  if (previous !== undefined && index > 0) setRow(index - 1, previous);
  setRow(index, row);
  live.pointsSeen++;
  draw();
}

function setRow(index, row) {
  const values = pointValues(row);
  live.rows[index] = row;
  live.magnitude[index] = values.magnitude;
  live.phase[index] = values.phase;
  if (values.frequency !== null) live.frequency[index] = values.frequency;
}

function completeSweep(done) {
  if (done.row && live.rows.length > 0) setRow(live.rows.length - 1, done.row);
  live.lastComplete = {
    sweep: live.sweep, header: live.header.slice(), rows: live.rows.slice(),
    frequency: live.frequency.slice(), magnitude: live.magnitude.slice(), phase: live.phase.slice(),
  };
  live.sweepsSeen++;
  if (done.markers) showMarkers(done.markers);
  if (done.warnings && done.warnings.length > 0) say("warning: " + done.warnings.join(" "));
  live.markerPoints = done.markerPoints || [];
  draw();
}

function loadFrame(frame) {
  beginSweep(frame.start);
  frame.rows.forEach((row, i) => setRow(i, row));
  draw();
  if (frame.done) completeSweep(frame.done);
}

let settingsShown = "";
function showSettings(settings) {
  if (!settings) return;
  const text = JSON.stringify(settings);
  if (text === settingsShown) return;
  settingsShown = text;
  // Fields the user is typing into keep what they hold.
  for (const [id, value] of [["start", settings.startText], ["stop", settings.stopText],
                             ["points", settings.points], ["spacing", settings.spacing],
                             ["averages", settings.averages], ["aperture", settings.aperture]]) {
    if (document.activeElement !== $(id)) $(id).value = String(value).replace(/ /g, "");
  }
}

function showStatus(status) {
  live.status = status;
  const parts = [];
  parts.push(status.held ? "held" : (status.running ? "sweeping" : "stopped"));
  parts.push(status.sweeps + " sweeps");
  parts.push((status.rate || 0).toFixed(2) + " sweeps/s");
  parts.push(status.calibration || (status.calibrated ? "calibrated" : "uncalibrated"));
  $("status").textContent = parts.join(" · ");
  $("status").className = status.held ? "held" : "";
  $("hold").textContent = status.held ? "Run" : "Hold";
  showSettings(status.settings);
  if (status.error && status.errors !== shownErrors) {
    shownErrors = status.errors;
    logEvent(status.error);
  }
}
let shownErrors = 0;

function logEvent(text) {
  const item = document.createElement("li");
  item.textContent = new Date().toLocaleTimeString() + " " + text;
  $("events").prepend(item);
  while ($("events").children.length > 50) $("events").lastChild.remove();
}

function showMarkers(markers) {
  const body = $("markers").querySelector("tbody");
  body.replaceChildren();
  for (const [name, value] of markers) {
    const row = body.insertRow();
    row.insertCell().textContent = name;
    row.insertCell().textContent = value;
  }
}

function say(text) { $("message").textContent = text; }

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "X-Ostrel-Token": token, "Content-Type": "application/x-www-form-urlencoded" },
    body: body || "",
  });
  const text = await response.text();
  if (!response.ok) { say(text.trim()); return false; }
  say("");
  showStatus(JSON.parse(text));
  return true;
}

$("settings").addEventListener("submit", (event) => {
  event.preventDefault();
  const fields = new URLSearchParams();
  for (const id of ["start", "stop", "points", "spacing", "averages", "aperture"]) fields.set(id, $(id).value.trim());
  settingsShown = "";
  post("/api/settings", fields.toString());
});
$("hold").addEventListener("click", () => post(live.status.held ? "/api/run" : "/api/hold"));

if (!token) {
  say("This address lacks the token that ostrel-live printed: the page can neither show the sweep nor " +
      "change anything. Open the address it printed.");
  for (const id of ["apply", "hold"]) $(id).disabled = true;
}

// The stream needs the token too; an EventSource sends no header of its
// own, so it goes in the address.
function connect() {
  const stream = new EventSource("/api/stream?token=" + encodeURIComponent(token));
  const on = (name, handler) => stream.addEventListener(name, (e) => handler(JSON.parse(e.data)));
  on("catchup", (c) => {
    if (c.last) loadFrame(c.last);
    if (c.current) loadFrame(c.current);
    showStatus(c.status);
  });
  on("sweep", beginSweep);
  on("point", (p) => { if (p.sweep === live.sweep) addPoint(p.index, p.row, p.previous); });
  on("done", completeSweep);
  on("status", showStatus);
  stream.onerror = () => {
    // Closed for good when refused (another token, or too many pages).
    $("status").textContent = stream.readyState === EventSource.CLOSED
      ? "ostrel-live refused the stream: open the address it printed last (at most 8 pages watch at once)"
      : "the connection to ostrel-live is lost; trying again…";
  };
}
if (token) connect();
