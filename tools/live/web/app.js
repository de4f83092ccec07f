// The live view's page: the stream of points drawn as they come, the charts
// the user picks, markers, calibration and the controls. Every number shown
// comes from the server (the measurement layer); the page draws and lays
// out. window.ostrelLive holds what is drawn, for scripts and tests.
//
// Controls are made once (or when the user adds a chart or a marker) and
// updated in place as sweeps come, so that nothing a user or a script holds
// is replaced under it.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";

const live = {
  header: [],        // the columns of the rows of the sweep being drawn
  sweep: 0,          // its number
  frequency: [],     // Hz, one entry a point of the plan
  columns: {},       // name -> values a point (null where not measured or out of range)
  magnitude: [],     // |S21| (|S11|) dB: columns' s21_db (s11_db)
  phase: [],         // degrees, likewise
  rows: [],          // the rows of the sweep being drawn
  lastComplete: null, // {sweep, header, rows, frequency, magnitude, phase}
  sweepsSeen: 0,
  pointsSeen: 0,
  batches: 0,        // "points" events taken
  status: {},
  markerPoints: [],  // the last complete sweep's searched markers: {name, hz, db}
  reflection: false, // S11 (with a Smith chart) instead of S21
  smithPoints: 0,    // points drawn on the last Smith chart at the last redraw
  placed: [],        // placed markers: {hz}
  deltaTo: 0,        // 1..placed.length: deltas read against it; 0 none
  readouts: null,    // the layer's readouts of the placed markers: {sweep, markers, text}
  charts: [],        // the charts shown: {id, format, ...}
  draws: 0,
};
window.ostrelLive = live;

const $ = (id) => document.getElementById(id);

// What each chart can show: the columns of the rows it draws (each a
// series), the units it can be read in (a factor of the column's unit)
// and the paths it belongs to.
// A column named "?name" is drawn only when the rows have it (the
// reference and the maths, while there are some).
const FORMATS = {
  s21: { label: "|S21|", columns: ["s21_db", "?reference_db"], names: ["|S21|", "reference"], units: [["dB", 1]], path: "t" },
  s11: { label: "|S11|", columns: ["s11_db", "?reference_db"], names: ["|S11|", "reference"], units: [["dB", 1]], path: "r" },
  rl: { label: "return loss", columns: ["return_loss_db"], names: ["return loss"], units: [["dB", 1]], path: "r" },
  phase: { label: "phase", columns: ["@phase", "?reference_deg"], names: ["phase", "reference"], units: [["°", 1]], path: "tr", range: [-180, 180] },
  math: { label: "maths", columns: ["?data_over_reference_db", "?data_minus_reference_db"], names: ["data / reference", "data − reference"], units: [["dB", 1]], path: "tr" },
  mathphase: { label: "maths phase", columns: ["?data_over_reference_deg", "?data_minus_reference_deg"], names: ["data / reference", "data − reference"], units: [["°", 1]], path: "tr", range: [-180, 180] },
  gd: { label: "group delay", columns: ["group_delay_ns"], names: ["group delay"], units: [["ns", 1], ["µs", 1e-3]], path: "t" },
  vswr: { label: "VSWR", columns: ["vswr"], names: ["VSWR"], units: [[":1", 1]], path: "r" },
  smith: { label: "Smith chart", smith: true, path: "r" },
  // The time domain: the server transforms the last complete sweep
  // (GET /api/timedomain); the unit picks the response drawn.
  td: { label: "time domain", td: true, path: "tr",
        units: [["impulse", "impulse"], ["step", "step"], ["step, ohm", "stepOhm"]] },
  zmag: { label: "|Z|", columns: ["z_ohm"], names: ["|Z|"], units: [["Ω", 1], ["kΩ", 1e-3]], path: "r" },
  rx: { label: "R + jX", columns: ["z_re_ohm", "z_im_ohm"], names: ["R", "X"], units: [["Ω", 1], ["kΩ", 1e-3]], path: "r" },
};
const COLOURS = ["#1f5fbf", "#bf4f1f", "#2e8b57", "#8a2be2"];
const MAX_CHARTS = 4;
const MAX_MARKERS = 8;

function formatsOfPath() {
  return Object.keys(FORMATS).filter((k) => FORMATS[k].path.includes(live.reflection ? "r" : "t"));
}
function defaultFormats() { return live.reflection ? ["rl", "phase", "smith"] : ["s21", "phase"]; }
function columnName(name) {
  return name === "@phase" ? (live.reflection ? "s11_deg" : "s21_deg") : name;
}

function unitFor(spanHz) {
  if (spanHz >= 1e9) return [1e9, "GHz"];
  if (spanHz >= 1e6) return [1e6, "MHz"];
  if (spanHz >= 1e3) return [1e3, "kHz"];
  return [1, "Hz"];
}
function hzText(hz) {
  const [scale, name] = unitFor(Math.abs(hz));
  return +(hz / scale).toPrecision(9) + " " + name;
}

// ---- the charts ----------------------------------------------------------

let nextChart = 1;
let layoutKey = "";

// The charts of the path, made once the path is known; the user changes
// them from there on.
function ensureCharts(logarithmic) {
  const key = live.reflection + "/" + logarithmic;
  if (layoutKey === key) return;
  const first = layoutKey === "";
  layoutKey = key;
  if (first) {
    for (const format of defaultFormats()) addChart(format);
  } else {
    // The axis changed between linear and logarithmic: the same charts anew.
    for (const chart of live.charts) makePlot(chart);
  }
}

function addChart(format) {
  if (live.charts.length >= MAX_CHARTS) return;
  const id = nextChart++;
  const panel = document.createElement("div");
  panel.className = "chart";
  panel.id = "chart-" + id;
  panel.innerHTML =
    '<div class="chart-bar">' +
    '<select class="format" aria-label="what the chart shows"></select>' +
    '<select class="unit" aria-label="unit"></select>' +
    '<label><input type="checkbox" class="auto" checked> auto</label>' +
    '<input class="min" aria-label="lowest value" placeholder="min" size="5">' +
    '<input class="max" aria-label="highest value" placeholder="max" size="5">' +
    '<input class="lines" aria-label="reference lines" placeholder="lines" size="7" title="reference lines: values separated by commas">' +
    '<span class="td-controls">' +
    '<select class="td-mode" aria-label="transform"><option value="bandpass">band-pass</option><option value="lowpass">low-pass</option></select>' +
    '<select class="td-window" aria-label="window"><option value="hann">Hann</option><option value="hamming">Hamming</option><option value="kaiser">Kaiser</option><option value="rect">rectangular</option></select>' +
    '<input class="td-vf" aria-label="velocity factor" placeholder="v.f." size="4" title="velocity factor">' +
    '</span>' +
    '<button type="button" class="remove" title="remove the chart" aria-label="remove the chart">×</button>' +
    '</div><div class="plot"></div>';
  $("charts").append(panel);
  const chart = { id, format, unit: 0, auto: true, min: null, max: null, lines: [], panel, plot: null, canvas: null };
  live.charts.push(chart);
  const select = panel.querySelector(".format");
  for (const key of formatsOfPath()) select.add(new Option(FORMATS[key].label, key));
  select.value = format;
  select.addEventListener("change", () => { chart.format = select.value; chart.unit = 0; chart.auto = true; syncBar(chart); makePlot(chart); });
  panel.querySelector(".unit").addEventListener("change", (e) => { chart.unit = Number(e.target.value); makePlot(chart); });
  const readScale = () => {
    const number = (text) => (text.trim() === "" || !Number.isFinite(Number(text)) ? null : Number(text));
    chart.auto = panel.querySelector(".auto").checked;
    chart.min = number(panel.querySelector(".min").value);
    chart.max = number(panel.querySelector(".max").value);
    chart.lines = panel.querySelector(".lines").value.split(",").map((t) => t.trim())
      .filter((t) => t !== "" && Number.isFinite(Number(t))).map(Number);
    if (chart.plot) { rescale(chart); chart.plot.redraw(); } else drawChart(chart);
  };
  for (const cls of [".auto", ".min", ".max", ".lines"]) panel.querySelector(cls).addEventListener("change", readScale);
  panel.querySelector(".remove").addEventListener("click", () => removeChart(chart));
  for (const cls of [".td-mode", ".td-window", ".td-vf"]) {
    panel.querySelector(cls).addEventListener("change", () => { chart.tdData = null; askTimeDomain(chart); });
  }
  syncBar(chart);
  layoutCharts();
  makePlot(chart);
  hookMarkerDrag(chart);
  // Each chart follows its place's size (the window, or charts added and removed).
  if (typeof ResizeObserver === "function") {
    new ResizeObserver(() => fitChart(chart)).observe(panel.querySelector(".plot"));
  }
}

function removeChart(chart) {
  if (live.charts.length <= 1) return;
  if (chart.plot) chart.plot.destroy();
  chart.panel.remove();
  live.charts = live.charts.filter((c) => c !== chart);
  layoutCharts();
  fitCharts();
}

// The unit list and the scale fields for the chart's format.
function syncBar(chart) {
  const format = FORMATS[chart.format];
  const unit = chart.panel.querySelector(".unit");
  unit.replaceChildren();
  (format.units || [["", 1]]).forEach(([name], i) => unit.add(new Option(name, String(i))));
  unit.value = String(chart.unit);
  unit.hidden = !format.units || format.units.length < 2;
  for (const cls of [".auto", ".min", ".max", ".lines"]) {
    const field = chart.panel.querySelector(cls);
    (cls === ".auto" ? field.parentElement : field).hidden = !!format.smith;
  }
  chart.panel.querySelector(".td-controls").hidden = !format.td;
  chart.panel.querySelector(".auto").checked = true;
  chart.auto = true;
}

// One column for one or two charts; two columns beyond, a Smith chart on
// the right taking its column's height when there are three.
function layoutCharts() {
  const n = live.charts.length;
  const areas = n <= 1 ? ['"a"'] : n === 2 ? ['"a"', '"b"'] : n === 3 ? ['"a c"', '"b c"'] : ['"a c"', '"b d"'];
  const box = $("charts");
  box.style.gridTemplateAreas = areas.join(" ");
  box.style.gridTemplateColumns = n >= 3 ? "minmax(0, 1fr) minmax(0, 1fr)" : "minmax(0, 1fr)";
  box.style.gridTemplateRows = "repeat(" + (n <= 1 ? 1 : 2) + ", minmax(0, 1fr))";
  // In three, the Smith chart (if any) goes to the tall place.
  const order = live.charts.slice();
  if (n === 3) {
    const smith = order.findIndex((c) => FORMATS[c.format].smith);
    if (smith >= 0) order.push(order.splice(smith, 1)[0]);
  }
  order.forEach((c, i) => { c.panel.style.gridArea = "abcd"[i]; });
  $("add-chart").disabled = n >= MAX_CHARTS;
}

function chartSize(chart) {
  const box = chart.panel.querySelector(".plot");
  return { width: Math.max(200, box.clientWidth), height: Math.max(120, box.clientHeight) };
}

function fitChart(chart) {
  const size = chartSize(chart);
  if (chart.plot) {
    if (chart.plot.width !== size.width || chart.plot.height !== size.height) chart.plot.setSize(size);
  } else if (chart.canvas) {
    sizeSmith(chart, size);
    drawChart(chart);
  }
}

function fitCharts() {
  for (const chart of live.charts) fitChart(chart);
  drawAll();
}
window.addEventListener("resize", fitCharts);

// The series a chart draws with the rows of the moment: its columns the
// rows have (a "?" column only then).
function seriesOf(chart) {
  const format = FORMATS[chart.format];
  const names = [], columns = [];
  format.columns.forEach((name, i) => {
    const optional = name.startsWith("?");
    const column = columnName(optional ? name.slice(1) : name);
    if (optional && !live.header.includes(column)) return;
    names.push(format.names[i]);
    columns.push(column);
  });
  return { names, columns };
}

// The plot of a chart, made anew when its format, unit or axis changes.
function makePlot(chart) {
  const box = chart.panel.querySelector(".plot");
  if (chart.plot) { chart.plot.destroy(); chart.plot = null; }
  box.replaceChildren();
  chart.canvas = null;
  const format = FORMATS[chart.format];
  if (format.smith) {
    const canvas = document.createElement("canvas");
    canvas.className = "smith-chart";
    canvas.setAttribute("aria-label", "Smith chart of S11");
    box.append(canvas);
    chart.canvas = canvas;
    sizeSmith(chart, chartSize(chart));
    drawChart(chart);
    return;
  }
  if (format.td) {
    makeTimeDomainPlot(chart, box);
    return;
  }
  const logarithmic = live.status.settings ? live.status.settings.spacing === "log" : false;
  const [unitName] = format.units[chart.unit] || format.units[0];
  const { names } = seriesOf(chart);
  const series = [{ label: "frequency" }];
  names.forEach((name, i) => series.push(name === "reference"
    ? { label: name, stroke: "#8a8f99", width: 1.5, dash: [5, 4], spanGaps: false, points: { show: false } }
    : { label: name, stroke: COLOURS[i % COLOURS.length], width: 1.5, spanGaps: false }));
  chart.madeFor = seriesOf(chart).columns.join(",");
  const opts = {
    ...chartSize(chart),
    hooks: { draw: [(u) => drawOverlay(u, chart)], setSelect: [(u) => zoomTo(u)] },
    cursor: { drag: { x: true, y: false, setScale: false }, points: { show: false } },
    select: { show: true },
    legend: { show: false },
    scales: {
      x: logarithmic ? { time: false, distr: 3 } : { time: false },
      y: { range: (u, min, max) => yRange(chart, min, max) },
    },
    axes: [
      { values: (u, ticks) => {
          const span = u.scales.x.max - u.scales.x.min;
          const [scale, name] = unitFor(Math.max(Math.abs(u.scales.x.max || 0), span));
          return ticks.map((t) => +(t / scale).toPrecision(6) + " " + name);
        } },
      { label: format.label + " (" + unitName + ")", size: 56,
        splits: format.range ? () => [-180, -135, -90, -45, 0, 45, 90, 135, 180] : undefined },
    ],
    series,
  };
  chart.plot = new uPlot(opts, dataOf(chart), box);
  hookMarkers(chart);
}

// The y range: the format's fixed one (phase), the user's, or the data's.
function yRange(chart, min, max) {
  const format = FORMATS[chart.format];
  if (!chart.auto && chart.min !== null && chart.max !== null && chart.min < chart.max) return [chart.min, chart.max];
  if (format.range) return format.range;
  if (min === null || max === null || !Number.isFinite(min) || !Number.isFinite(max)) return [0, 1];
  if (min === max) return [min - 1, max + 1];
  const pad = (max - min) * 0.05;
  return [min - pad, max + pad];
}

function rescale(chart) {
  if (!chart.plot) return;
  chart.plot.setScale("y", { min: -Infinity, max: Infinity });
}

function dataOf(chart) {
  const format = FORMATS[chart.format];
  const factor = (format.units[chart.unit] || format.units[0])[1];
  const out = [live.frequency];
  for (const name of seriesOf(chart).columns) {
    const values = live.columns[name] || [];
    out.push(factor === 1 ? values : values.map((v) => (v === null ? null : v * factor)));
  }
  // uPlot wants every series as long as the x values.
  for (let i = 1; i < out.length; i++) {
    if (out[i].length !== live.frequency.length) {
      out[i] = Array.from({ length: live.frequency.length }, (_, k) => (out[i][k] === undefined ? null : out[i][k]));
    }
  }
  return out;
}

// Reference lines, the searched markers and the placed ones.
function drawOverlay(u, chart) {
  const ctx = u.ctx, dpr = devicePixelRatio;
  const format = FORMATS[chart.format];
  const factor = (format.units[chart.unit] || format.units[0])[1];
  drawLines(u, chart);
  ctx.save();
  ctx.lineWidth = dpr;
  ctx.font = 11 * dpr + "px system-ui, sans-serif";
  const magnitudeChart = chart.format === "s21" || chart.format === "s11";
  if (magnitudeChart) {
    ctx.strokeStyle = ctx.fillStyle = "#0b7a3b";
    for (const m of live.markerPoints) {
      const x = u.valToPos(m.hz, "x", true), y = u.valToPos(m.db, "y", true);
      if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
      ctx.beginPath();
      ctx.arc(x, y, 4 * dpr, 0, 2 * Math.PI);
      ctx.stroke();
      ctx.fillText(m.name, x + 6 * dpr, y - 6 * dpr);
    }
  }
  // Placed markers: a line at the frequency, the number, and a ring where
  // the chart's first series meets it (its value from the row there).
  ctx.strokeStyle = ctx.fillStyle = "#c01070";
  const column = seriesOf(chart).columns[0];
  live.placed.forEach((m, i) => {
    const x = u.valToPos(m.hz, "x", true);
    if (!Number.isFinite(x) || x < u.bbox.left - 1 || x > u.bbox.left + u.bbox.width + 1) return;
    ctx.beginPath();
    ctx.moveTo(x, u.bbox.top);
    ctx.lineTo(x, u.bbox.top + u.bbox.height);
    ctx.stroke();
    ctx.fillText(String(i + 1) + (live.deltaTo === i + 1 ? "R" : ""), x + 4 * dpr, u.bbox.top + 12 * dpr);
    const index = nearestIndex(m.hz);
    const value = index >= 0 && live.columns[column] ? live.columns[column][index] : null;
    if (value !== null && value !== undefined) {
      const y = u.valToPos(value * factor, "y", true);
      ctx.beginPath();
      ctx.arc(x, y, 4 * dpr, 0, 2 * Math.PI);
      ctx.stroke();
    }
  });
  ctx.restore();
}

function sizeSmith(chart, size) {
  const side = Math.max(120, Math.min(size.width, size.height));
  const canvas = chart.canvas;
  canvas.style.width = side + "px";
  canvas.style.height = side + "px";
  canvas.width = Math.round(side * devicePixelRatio);
  canvas.height = Math.round(side * devicePixelRatio);
}

// The Smith chart: the grid of constant resistance and reactance
// (normalised to the reference impedance), and S11 (its real and imaginary
// parts, from the server) as a line from point to point.
function drawSmith(chart) {
  const canvas = chart.canvas;
  const ctx = canvas.getContext("2d");
  const dpr = devicePixelRatio;
  const size = canvas.width, r = size / 2 - 12 * dpr, cx = size / 2, cy = size / 2;
  const at = (re, im) => [cx + re * r, cy - im * r];
  ctx.clearRect(0, 0, size, size);
  ctx.save();
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, size, size);
  ctx.beginPath();
  ctx.arc(cx, cy, r, 0, 2 * Math.PI);
  ctx.strokeStyle = "#1d2330";
  ctx.lineWidth = dpr;
  ctx.stroke();
  ctx.clip();
  ctx.strokeStyle = "#c9ced8";
  for (const g of [0.2, 0.5, 1, 2, 5]) {
    ctx.beginPath();
    ctx.arc(cx + r * g / (g + 1), cy, r / (g + 1), 0, 2 * Math.PI);
    ctx.stroke();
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
  ctx.strokeStyle = COLOURS[0];
  ctx.lineWidth = 1.5 * dpr;
  ctx.beginPath();
  const re = live.columns.s11_re || [], im = live.columns.s11_im || [];
  let drawn = 0, pen = false;
  for (let i = 0; i < live.frequency.length; i++) {
    const a = re[i], b = im[i];
    if (a === null || b === null || a === undefined || b === undefined) { pen = false; continue; }
    const [x, y] = at(a, b);
    if (pen) ctx.lineTo(x, y); else ctx.moveTo(x, y);
    pen = true;
    drawn++;
  }
  ctx.stroke();
  ctx.fillStyle = ctx.strokeStyle = "#c01070";
  ctx.font = 11 * dpr + "px system-ui, sans-serif";
  live.placed.forEach((m, i) => {
    const k = nearestIndex(m.hz);
    if (k < 0 || re[k] === null || im[k] === null || re[k] === undefined) return;
    const [x, y] = at(re[k], im[k]);
    ctx.beginPath();
    ctx.arc(x, y, 4 * dpr, 0, 2 * Math.PI);
    ctx.stroke();
    ctx.fillText(String(i + 1), x + 6 * dpr, y - 6 * dpr);
  });
  ctx.restore();
  live.smithPoints = drawn;
}

function drawChart(chart) {
  if (FORMATS[chart.format].td) { drawTimeDomain(chart); return; }
  // The reference or the maths came or went: the chart's series anew.
  if (chart.plot && chart.madeFor !== seriesOf(chart).columns.join(",")) makePlot(chart);
  if (chart.plot) chart.plot.setData(dataOf(chart));
  else if (chart.canvas) drawSmith(chart);
}

let drawPending = false;
function drawAll() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    live.draws++;
    for (const chart of live.charts) drawChart(chart);
  });
}

// ---- the time domain ---------------------------------------------------------

function makeTimeDomainPlot(chart, box) {
  const format = FORMATS[chart.format];
  const response = (format.units[chart.unit] || format.units[0])[0];
  const note = document.createElement("div");
  note.className = "td-note";
  box.append(note);
  chart.note = note;
  const opts = {
    ...chartSize(chart),
    cursor: { drag: { x: false, y: false }, points: { show: false } },
    legend: { show: false },
    hooks: { draw: [(u) => drawLines(u, chart)] },
    scales: { x: { time: false }, y: { range: (u, min, max) => yRange(chart, min, max) } },
    axes: [{ label: "time (ns)" }, { label: response, size: 56 }],
    series: [{ label: "time" }, { label: response, stroke: COLOURS[0], width: 1.5, spanGaps: false }],
  };
  chart.plot = new uPlot(opts, [[], []], box);
  chart.madeFor = "td";
  if (chart.tdData) drawTimeDomain(chart); else askTimeDomain(chart);
}

function drawLines(u, chart) {
  const ctx = u.ctx, dpr = devicePixelRatio;
  ctx.save();
  ctx.lineWidth = dpr;
  ctx.setLineDash([6 * dpr, 4 * dpr]);
  ctx.strokeStyle = "#7a8090";
  for (const value of chart.lines) {
    const y = u.valToPos(value, "y", true);
    if (!Number.isFinite(y)) continue;
    ctx.beginPath();
    ctx.moveTo(u.bbox.left, y);
    ctx.lineTo(u.bbox.left + u.bbox.width, y);
    ctx.stroke();
  }
  ctx.restore();
}

function drawTimeDomain(chart) {
  if (!chart.plot) return;
  const data = chart.tdData;
  const key = (FORMATS.td.units[chart.unit] || FORMATS.td.units[0])[1];
  if (!data || !data[key]) {
    chart.plot.setData([[], []]);
    return;
  }
  chart.plot.setData([data.timeNs, data[key]]);
}

// The server's transform of the last complete sweep for this chart's
// settings: one request at a time, asked again after each complete sweep.
async function askTimeDomain(chart) {
  if (chart.tdBusy) { chart.tdAgain = true; return; }
  chart.tdBusy = true;
  const query = new URLSearchParams();
  query.set("mode", chart.panel.querySelector(".td-mode").value);
  query.set("window", chart.panel.querySelector(".td-window").value);
  const vf = chart.panel.querySelector(".td-vf").value.trim();
  if (vf !== "") query.set("velocity_factor", vf);
  try {
    const response = await fetch("/api/timedomain?" + query.toString());
    let note = "";
    if (response.ok) {
      chart.tdData = await response.json();
      note = chart.tdData.summary || "";
    } else if (response.status === 404) {
      note = "This ostrel-live has no time domain.";
    } else if (response.status !== 503) {
      note = (await response.text()).trim();
      chart.tdData = null;
    }
    if (chart.note && chart.note.textContent !== note) chart.note.textContent = note;
    drawTimeDomain(chart);
  } catch (error) {
    // The connection's state is shown by the stream.
  } finally {
    chart.tdBusy = false;
    if (chart.tdAgain) { chart.tdAgain = false; askTimeDomain(chart); }
  }
}

// ---- zoom and markers on a chart ----------------------------------------

function nearestIndex(hz) {
  const f = live.frequency;
  if (f.length === 0) return -1;
  let lo = 0, hi = f.length - 1;
  if (f[hi] < f[lo]) { // a listed plan need not rise: look at every point
    let best = 0;
    for (let i = 1; i < f.length; i++) if (Math.abs(f[i] - hz) < Math.abs(f[best] - hz)) best = i;
    return best;
  }
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (f[mid] < hz) lo = mid; else hi = mid;
  }
  return Math.abs(f[lo] - hz) <= Math.abs(f[hi] - hz) ? lo : hi;
}

// A range selected on a chart (a drag across it) is swept.
function zoomTo(u) {
  const width = u.select.width;
  if (width < 8) return;
  const from = u.posToVal(u.select.left, "x"), to = u.posToVal(u.select.left + width, "x");
  u.setSelect({ left: 0, top: 0, width: 0, height: 0 }, false);
  suppressClick = true;
  if (!Number.isFinite(from) || !Number.isFinite(to)) return;
  sweepSpan(Math.round(Math.min(from, to)), Math.round(Math.max(from, to)));
}

function sweepSpan(startHz, stopHz) {
  const fields = new URLSearchParams();
  fields.set("start", String(startHz));
  fields.set("stop", String(stopHz));
  settingsShown = "";
  post("/api/settings", fields.toString());
}

let suppressClick = false;
let dragging = null; // {marker index, chart}

// The placed marker within 6 pixels of the pointer on the chart, or -1.
function markerNear(chart, event) {
  const u = chart.plot;
  if (!u) return -1;
  const x = event.clientX - u.over.getBoundingClientRect().left;
  let found = -1, best = 6;
  live.placed.forEach((m, i) => {
    const px = u.valToPos(m.hz, "x");
    if (Math.abs(px - x) <= best) { best = Math.abs(px - x); found = i; }
  });
  return found;
}

// A click on the plot places a marker (a drag across it zooms instead).
function hookMarkers(chart) {
  const u = chart.plot;
  u.over.addEventListener("click", (event) => {
    if (suppressClick) { suppressClick = false; return; }
    if (markerNear(chart, event) >= 0) return;
    placeMarker(u.posToVal(event.clientX - u.over.getBoundingClientRect().left, "x"));
  });
}

// Pressed on a placed marker: it follows the pointer, and no range is
// selected meanwhile (the press is kept from the plot, inside this box).
function hookMarkerDrag(chart) {
  chart.panel.querySelector(".plot").addEventListener("mousedown", (event) => {
    const index = markerNear(chart, event);
    if (index < 0) return;
    event.stopPropagation();
    event.preventDefault();
    dragging = { index, chart };
  }, true);
}

window.addEventListener("mousemove", (event) => {
  if (!dragging) return;
  const u = dragging.chart.plot;
  if (!u) return;
  const hz = u.posToVal(event.clientX - u.over.getBoundingClientRect().left, "x");
  const k = nearestIndex(hz);
  if (k >= 0) live.placed[dragging.index].hz = Math.round(live.frequency[k]);
  showPlaced();
  drawAll();
});
window.addEventListener("mouseup", () => {
  if (!dragging) return;
  dragging = null;
  suppressClick = true;
  setTimeout(() => { suppressClick = false; }, 0);
  askReadouts();
});

function placeMarker(hz) {
  if (!Number.isFinite(hz) || live.placed.length >= MAX_MARKERS) return;
  const k = nearestIndex(hz);
  if (k < 0) return;
  // At the point's frequency, to the hertz (as markers are given on the
  // sweep tool's command line).
  live.placed.push({ hz: Math.round(live.frequency[k]) });
  showPlaced();
  drawAll();
  askReadouts();
}

function deleteMarker(index) {
  live.placed.splice(index, 1);
  if (live.deltaTo > live.placed.length || live.deltaTo === index + 1) live.deltaTo = 0;
  else if (live.deltaTo > index + 1) live.deltaTo--;
  showPlaced();
  drawAll();
  askReadouts();
}

// The table of placed markers: a row each, made when one is placed and
// kept (its cells updated) until one is deleted.
function showPlaced() {
  const body = $("placed").querySelector("tbody");
  while (body.rows.length < live.placed.length) {
    const row = body.insertRow();
    row.className = "placed-marker";
    row.insertCell().className = "name";
    row.insertCell().className = "readout";
    const cell = row.insertCell();
    const button = document.createElement("button");
    button.type = "button";
    button.className = "delete";
    button.textContent = "×";
    button.title = "delete the marker";
    button.addEventListener("click", () => deleteMarker(row.sectionRowIndex));
    cell.append(button);
  }
  while (body.rows.length > live.placed.length) body.deleteRow(body.rows.length - 1);
  const lines = readoutLines();
  live.placed.forEach((m, i) => {
    const row = body.rows[i];
    row.id = "placed-" + (i + 1);
    row.cells[0].textContent = String(i + 1);
    row.cells[1].textContent = lines.marker[i + 1] || hzText(m.hz) + ": waiting for a complete sweep";
    row.cells[1].title = lines.delta[i + 1] || "";
    if (lines.delta[i + 1]) row.cells[1].textContent += "\n" + lines.delta[i + 1];
  });
  const delta = $("delta-to");
  while (delta.options.length - 1 < live.placed.length) delta.add(new Option("marker " + delta.options.length, String(delta.options.length)));
  while (delta.options.length - 1 > live.placed.length) delta.remove(delta.options.length - 1);
  delta.value = String(live.deltaTo);
}

// The layer's lines for the placed markers, by number: "marker 2: ..." and
// "marker 2 - marker 1: ...".
function readoutLines() {
  const out = { marker: {}, delta: {} };
  if (!live.readouts || !live.readouts.text) return out;
  for (const line of live.readouts.text.split("\n")) {
    let m = /^marker (\d+) - marker \d+: /.exec(line);
    if (m) { out.delta[Number(m[1])] = line; continue; }
    m = /^marker (\d+): /.exec(line);
    if (m) out.marker[Number(m[1])] = line;
  }
  return out;
}

$("delta-to").addEventListener("change", (e) => {
  live.deltaTo = Number(e.target.value);
  drawAll();
  askReadouts();
});

// The readouts of the placed markers, from the layer, for the last
// complete sweep: asked for after every complete sweep and every change of
// the markers, one request at a time.
let readoutBusy = false, readoutAgain = false, readoutsMissing = false;
async function askReadouts() {
  if (readoutsMissing) return;
  if (readoutBusy) { readoutAgain = true; return; }
  if (live.placed.length === 0) { live.readouts = null; showPlaced(); return; }
  readoutBusy = true;
  try {
    const fields = new URLSearchParams();
    fields.set("at", live.placed.map((m) => String(m.hz)).join(","));
    if (live.deltaTo > 0) fields.set("delta_to", String(live.deltaTo));
    const response = await fetch("/api/markers", {
      method: "POST",
      headers: { "X-Ostrel-Token": token, "Content-Type": "application/x-www-form-urlencoded" },
      body: fields.toString(),
    });
    if (response.status === 404) { readoutsMissing = true; $("placed-note").textContent = "This ostrel-live reads no placed markers."; }
    else if (response.ok) { live.readouts = await response.json(); }
    else if (response.status !== 503) { say((await response.text()).trim()); }
  } catch (error) {
    // The connection's state is shown by the stream.
  } finally {
    readoutBusy = false;
    showPlaced();
    if (readoutAgain) { readoutAgain = false; askReadouts(); }
  }
}

// ---- the stream -----------------------------------------------------------

// A row's values into the columns the charts draw (a number, or null where
// the row says "nan": not measured, or out of the converters' range).
let columnIndex = {};
function setRow(index, row) {
  const cells = row.split(",");
  live.rows[index] = row;
  for (const name in columnIndex) {
    const text = cells[columnIndex[name]];
    const value = text === undefined ? NaN : Number(text);
    live.columns[name][index] = Number.isFinite(value) ? value : null;
  }
  // The axis: the planned frequencies, as the sweep tool's plot.
  const f = live.columns.planned_hz[index];
  if (f !== null && f !== undefined) live.frequency[index] = f;
}

function beginSweep(start) {
  const samePlan = live.frequency.length === start.frequencies.length &&
    live.frequency.every((f, i) => f === start.frequencies[i]) &&
    live.header.join(",") === start.header;
  live.reflection = start.header.split(",").includes("s11_db");
  live.sweep = start.sweep;
  live.header = start.header.split(",");
  live.rows = [];
  columnIndex = {};
  live.header.forEach((name, i) => { if (!/^(adc[12]_|dds_us|start_us|done_us|tuning_word)/.test(name)) columnIndex[name] = i; });
  if (!samePlan) {
    // A new plan: nothing of the old trace belongs to it.
    live.frequency = start.frequencies.slice();
    live.columns = {};
    for (const name in columnIndex) live.columns[name] = new Array(start.points).fill(null);
  }
  for (const name in columnIndex) if (!live.columns[name]) live.columns[name] = new Array(start.points).fill(null);
  live.magnitude = live.columns[live.reflection ? "s11_db" : "s21_db"];
  live.phase = live.columns[live.reflection ? "s11_deg" : "s21_deg"];
  $("download-s2p").href = live.reflection ? "/api/sweep.s1p" : "/api/sweep.s2p";
  $("download-s2p").download = live.reflection ? "sweep.s1p" : "sweep.s2p";
  const logarithmic = start.settings.spacing === "log";
  live.status.settings = start.settings;
  ensureCharts(logarithmic);
  showSettings(start.settings);
  drawAll();
}

function addPoints(batch) {
  if (batch.previous !== undefined && batch.index > 0) setRow(batch.index - 1, batch.previous);
  batch.rows.forEach((row, i) => setRow(batch.index + i, row));
  live.pointsSeen += batch.rows.length;
  live.batches++;
  drawAll();
}

function completeSweep(done) {
  if (done.row && live.rows.length > 0) setRow(live.rows.length - 1, done.row);
  // A smoothed sweep is whole only at its end: every row as smoothed.
  if (done.smoothedRows) done.smoothedRows.forEach((row, i) => setRow(i, row));
  live.lastComplete = {
    sweep: live.sweep, header: live.header.slice(), rows: live.rows.slice(),
    frequency: live.frequency.slice(), magnitude: live.magnitude.slice(), phase: live.phase.slice(),
  };
  live.sweepsSeen++;
  if (done.markers) showMarkers(done.markers);
  if (done.warnings && done.warnings.length > 0) say("warning: " + done.warnings.join(" "));
  live.markerPoints = done.markerPoints || [];
  drawAll();
  askReadouts();
  for (const chart of live.charts) if (FORMATS[chart.format].td) askTimeDomain(chart);
}

function loadFrame(frame) {
  beginSweep(frame.start);
  frame.rows.forEach((row, i) => setRow(i, row));
  drawAll();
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
                             ["averages", settings.averages], ["aperture", settings.aperture],
                             ["electrical_delay_ns", settings.electricalDelayNs], ["port_extension_ns", settings.portExtensionNs],
                             ["port_extension_loss_db", settings.portExtensionLossDb], ["z0", settings.z0]]) {
    if (value === undefined) continue;
    $(id).dataset.known = "1";
    if (document.activeElement !== $(id)) $(id).value = String(value).replace(/ /g, "");
  }
}

function plural(n, one, many) { return n + " " + (n === 1 ? one : many); }

function showStatus(status) {
  live.status = status;
  const parts = [];
  parts.push(status.held ? "held" : (status.running ? "sweeping" : "stopped"));
  if (status.measuring) parts.push("measuring the " + status.measuring);
  parts.push(plural(status.sweeps, "complete sweep", "complete sweeps"));
  parts.push((status.rate || 0).toFixed(2) + " sweeps a second");
  parts.push(status.calibration || (status.calibrated ? "calibrated" : "uncalibrated"));
  $("status").textContent = parts.join(" · ");
  $("status").className = status.held ? "held" : "";
  $("hold").textContent = status.held ? "Run" : "Hold";
  showSettings(status.settings);
  showCalibration(status);
  showReference(status);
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

// The searched markers of the last complete sweep: a row each, kept by
// name, their values updated in place.
function showMarkers(markers) {
  const body = $("markers").querySelector("tbody");
  markers.forEach(([name, value], i) => {
    let row = body.rows[i];
    if (!row) { row = body.insertRow(); row.insertCell(); row.insertCell(); }
    if (row.cells[0].textContent !== name) row.cells[0].textContent = name;
    if (row.cells[1].textContent !== value) row.cells[1].textContent = value;
  });
  while (body.rows.length > markers.length) body.deleteRow(body.rows.length - 1);
}

// ---- calibration -----------------------------------------------------------

// A row a standard: its name, its state and its Measure button, made when
// the standard first shows up and updated in place.
function showCalibration(status) {
  const bench = status.bench;
  $("cal-state").textContent = status.calibration || "uncalibrated";
  if (!bench) return;
  const body = $("cal-standards").querySelector("tbody");
  for (const standard of bench.standards) {
    let row = $("cal-row-" + standard.name);
    if (!row) {
      row = body.insertRow();
      row.id = "cal-row-" + standard.name;
      row.insertCell().textContent = standard.name;
      row.insertCell().className = "state";
      const button = document.createElement("button");
      button.type = "button";
      button.id = "cal-measure-" + standard.name;
      button.textContent = "Measure";
      button.addEventListener("click", () => {
        post("/api/calibration/measure", "standard=" + encodeURIComponent(standard.name));
      });
      row.insertCell().append(button);
    }
    let state = standard.measured ? "measured " + standard.measured
      : standard.name === "isolation" ? "not measured (optional: both ports terminated)" : "not measured";
    if (status.measuring === standard.name) state = "measuring…";
    if (standard.warning) state += "; " + standard.warning;
    const cell = row.cells[1];
    if (cell.textContent !== state) cell.textContent = state;
    cell.className = "state" + (standard.warning ? " warning" : "");
    $("cal-measure-" + standard.name).disabled = !!status.measuring || status.held;
  }
  let text = "";
  if (bench.points) {
    text = "The calibration: " + plural(bench.points, "point", "points") + " from " + hzText(bench.start) + " to " +
      hzText(bench.stop) + (bench.changed ? "; measured since it was applied: Apply to use it" : "") + ".";
  }
  if (status.interpolatedFrom > 0) text += (text ? " " : "") + "This sweep's plan lies inside it: interpolated from " +
    plural(status.interpolatedFrom, "point", "points") + ".";
  if ($("cal-bench").textContent !== text) $("cal-bench").textContent = text;
  // What the layer finds in the standards that such standards cannot show.
  const warnings = (status.calibrationWarnings || []).join(" ");
  if ($("cal-warnings").textContent !== warnings) $("cal-warnings").textContent = warnings;
  $("cal-kit").hidden = !status.reflection;
  const kit = status.kit ? "kit: " + status.kit : "ideal standards (no kit)";
  if ($("cal-kit-state").textContent !== kit) $("cal-kit-state").textContent = kit;
  $("cal-save").hidden = !status.canSave;
  $("cal-remove").disabled = !status.calibrated;
}

$("cal-apply").addEventListener("click", () => post("/api/calibration/apply"));
$("cal-kit-upload").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (!file) return;
  if (file.size > 16 * 1024) { say("The file is larger than 16 KiB, the most a kit file may be."); return; }
  if (await post("/api/kit", await file.text(), "text/plain")) say("The kit is " + file.name + ".");
});
$("cal-kit-clear").addEventListener("click", () => post("/api/kit", "", "text/plain"));
$("cal-remove").addEventListener("click", () => post("/api/calibration/remove"));
$("cal-clear").addEventListener("click", () => post("/api/calibration/clear"));
$("cal-save").addEventListener("click", async () => {
  if (await post("/api/calibration/save")) say("The calibration is saved.");
});
$("cal-upload").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (!file) return;
  if (file.size > 4 * 1024 * 1024) { say("The file is larger than 4 MiB: it is not a calibration of this program."); return; }
  if (await post("/api/upload/calibration", await file.text(), "text/plain")) say("The calibration file is loaded: Apply to use it.");
});

// ---- the reference -----------------------------------------------------------

function showReference(status) {
  if (!("reference" in status)) return;
  const parts = [status.reference ? "reference: " + status.reference : "no reference"];
  if (status.math) parts.push("maths " + status.math);
  if (status.smooth > 0) parts.push("smoothed over " + status.smooth + " % of the span");
  const text = parts.join("; ");
  if ($("ref-state").textContent !== text) $("ref-state").textContent = text;
  if (document.activeElement !== $("ref-math")) $("ref-math").value = status.math || "none";
  if (document.activeElement !== $("ref-smooth")) $("ref-smooth").value = status.smooth > 0 ? String(status.smooth) : "";
  $("ref-clear").disabled = !status.reference;
  $("ref-math").disabled = !status.reference;
}

$("ref-store").addEventListener("click", () => post("/api/reference/store"));
$("ref-clear").addEventListener("click", () => post("/api/reference", "", null, "DELETE"));
$("ref-math").addEventListener("change", async (event) => {
  const math = event.target.value;
  if (await post("/api/trace", "math=" + encodeURIComponent(math)) && math !== "none" &&
      !live.charts.some((c) => c.format === "math")) {
    // The maths wanted: a chart of it, in place of the last one when four are shown.
    if (live.charts.length >= MAX_CHARTS) removeChart(live.charts[live.charts.length - 1]);
    addChart("math");
  }
});
$("ref-smooth").addEventListener("change", (event) => {
  post("/api/trace", "smooth=" + encodeURIComponent(event.target.value.trim() || "0"));
});
$("ref-upload").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (!file) return;
  if (file.size > 4 * 1024 * 1024) { say("The file is larger than 4 MiB, the most a reference may be."); return; }
  if (await post("/api/reference?name=" + encodeURIComponent(file.name), await file.text(), "text/plain")) {
    say("The reference is " + file.name + ".");
  }
});

// ---- saving ----------------------------------------------------------------

// The charts as they are on the page, into one PNG.
function chartsPng() {
  const box = $("charts").getBoundingClientRect();
  const dpr = devicePixelRatio;
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(box.width * dpr);
  canvas.height = Math.round(box.height * dpr);
  const ctx = canvas.getContext("2d");
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  for (const chart of live.charts) {
    const source = chart.plot ? chart.plot.ctx.canvas : chart.canvas;
    if (!source) continue;
    const r = source.getBoundingClientRect();
    ctx.drawImage(source, (r.left - box.left) * dpr, (r.top - box.top) * dpr, r.width * dpr, r.height * dpr);
  }
  ctx.fillStyle = "#1d2330";
  ctx.font = 12 * dpr + "px system-ui, sans-serif";
  ctx.fillText($("status").textContent, 8 * dpr, canvas.height - 6 * dpr);
  return canvas.toDataURL("image/png");
}

function download(name, href) {
  const link = document.createElement("a");
  link.href = href;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
}

$("save-png").addEventListener("click", () => download("ostrel-live.png", chartsPng()));
$("download-markers").addEventListener("click", (event) => {
  // With markers placed, the layer's readouts of them too.
  if (!live.readouts || !live.readouts.text) return;
  event.preventDefault();
  const url = URL.createObjectURL(new Blob([live.readouts.text], { type: "text/plain" }));
  download("markers.txt", url);
  setTimeout(() => URL.revokeObjectURL(url), 1000);
});

// ---- the controls ----------------------------------------------------------

function say(text) { $("message").textContent = text; }

async function post(path, body, type, method) {
  let response, text;
  try {
    response = await fetch(path, {
      method: method || "POST",
      headers: { "X-Ostrel-Token": token, "Content-Type": type || "application/x-www-form-urlencoded" },
      body: body || "",
    });
    text = await response.text();
  } catch (error) {
    say("ostrel-live did not answer: " + error.message);
    return false;
  }
  if (!response.ok) { say(text.trim()); return false; }
  say("");
  showStatus(JSON.parse(text));
  return true;
}

for (const tab of document.querySelectorAll("#tabs button")) {
  tab.addEventListener("click", () => {
    for (const other of document.querySelectorAll("#tabs button")) {
      other.setAttribute("aria-selected", String(other === tab));
      $(other.dataset.panel).hidden = other !== tab;
    }
  });
}

$("settings").addEventListener("submit", (event) => {
  event.preventDefault();
  const fields = new URLSearchParams();
  for (const id of ["start", "stop", "points", "spacing", "averages", "aperture", "electrical_delay_ns",
                    "port_extension_ns", "port_extension_loss_db", "z0"]) {
    // A field this ostrel-live does not show (it has no value for it) is not sent.
    if ($(id).value.trim() !== "" || $(id).dataset.known === "1") fields.set(id, $(id).value.trim());
  }
  settingsShown = "";
  post("/api/settings", fields.toString());
});
$("hold").addEventListener("click", () => post(live.status.held ? "/api/run" : "/api/hold"));
$("full-span").addEventListener("click", () => {
  const home = live.status.home;
  if (home) sweepSpan(home.start, home.stop);
});
$("add-chart").addEventListener("click", () => {
  const used = new Set(live.charts.map((c) => c.format));
  addChart(formatsOfPath().find((f) => !used.has(f)) || formatsOfPath()[0]);
});

if (!token) {
  say("This address lacks the token that ostrel-live printed: the page can neither show the sweep nor " +
      "change anything. Open the address it printed.");
  for (const id of ["apply", "hold", "full-span", "cal-apply", "cal-remove", "cal-clear"]) $(id).disabled = true;
}

// The stream needs the token too; an EventSource sends no header of its
// own, so it goes in the address.
function connect() {
  const stream = new EventSource("/api/stream?token=" + encodeURIComponent(token));
  const on = (name, handler) => stream.addEventListener(name, (e) => handler(JSON.parse(e.data)));
  on("catchup", (c) => {
    if (c.status && c.status.settings) live.status.settings = c.status.settings;
    if (c.last) loadFrame(c.last);
    if (c.current) loadFrame(c.current);
    showStatus(c.status);
  });
  on("sweep", beginSweep);
  on("points", (p) => { if (p.sweep === live.sweep) addPoints(p); });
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
