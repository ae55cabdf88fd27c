// The console's assets. The script draws the live charts as SVG from the game listener's metrics
// (the Prometheus text), read once a second; it needs no library.
#include "backend/admin/Assets.h"

namespace srv {
namespace {

// Holds the console's style sheet and chart script as string constants and hands them out through
// one table, from which the console registers a route per entry. In the browser the script polls
// /metrics.txt, keeps the previous reading, turns the difference of two readings into one point
// per function, and redraws its four charts from that history. The metrics are running totals and
// mean something only as differences, so the first reading draws nothing. Class names and element
// ids in both texts must match the HTML that Console.cpp writes.
constexpr std::string_view kCss = R"css(
:root { --ink: #1d2733; --muted: #5b6b7c; --line: #d8dee6; --paper: #ffffff; --wash: #f3f5f8;
        --accent: #1f6feb; --bad: #c62828; --good: #2e7d32; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.45 system-ui, "Noto Sans", "WenQuanYi Micro Hei", sans-serif; color: var(--ink);
       background: var(--wash); }
nav { display: flex; align-items: center; gap: 4px; padding: 0 16px; height: 48px; background: #17212b; }
nav a { color: #dce3ea; text-decoration: none; padding: 6px 10px; border-radius: 4px; }
nav a:hover { background: #2b3947; }
nav .brand { color: #fff; font-weight: 600; margin-right: 16px; }
nav .logout { margin-left: auto; display: flex; align-items: center; gap: 8px; }
nav .who { color: #9fb0c0; }
main { max-width: 1100px; margin: 24px auto; padding: 20px 24px; background: var(--paper);
       border: 1px solid var(--line); border-radius: 6px; }
h1 { font-size: 20px; margin: 0 0 16px; }
h2 { font-size: 16px; margin: 24px 0 8px; }
table { border-collapse: collapse; width: 100%; margin: 8px 0; }
th, td { text-align: left; padding: 6px 8px; border-bottom: 1px solid var(--line); vertical-align: top; }
th { background: var(--wash); font-weight: 600; color: var(--muted); font-size: 12px; text-transform: uppercase; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
.mono, code, pre { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 13px; }
pre { background: var(--wash); border: 1px solid var(--line); padding: 8px; overflow: auto; max-height: 420px; }
pre.diff { max-height: 160px; margin: 0; }
label { display: block; margin: 8px 0; color: var(--muted); }
input, textarea { font: inherit; padding: 6px 8px; border: 1px solid var(--line); border-radius: 4px; }
textarea { width: 100%; font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 13px; }
form.login { max-width: 320px; }
form.login input { width: 100%; color: var(--ink); }
form.search { display: flex; align-items: end; gap: 8px; }
form.search label { flex: 1; margin: 0; }
form.search input { width: 100%; color: var(--ink); }
form.inline { display: inline; margin: 0 4px 0 0; }
button { font: inherit; padding: 6px 14px; border: 1px solid var(--accent); background: var(--accent); color: #fff;
         border-radius: 4px; cursor: pointer; }
button.danger { background: var(--paper); color: var(--bad); border-color: var(--bad); }
nav button { background: transparent; border-color: #556575; color: #dce3ea; padding: 4px 10px; }
.error { color: var(--bad); font-weight: 600; }
.ok { color: var(--good); font-weight: 600; }
.hint, .count { color: var(--muted); }
.pager a { margin-right: 8px; }
.pager a.current { font-weight: 700; color: var(--ink); }
dl.facts { display: grid; grid-template-columns: 160px 1fr; gap: 4px 12px; margin: 0; }
dl.facts dt { color: var(--muted); }
dl.facts dd { margin: 0; }
.revealed { background: #fff3cd; padding: 2px 4px; }
tr.failed td { color: var(--bad); }
tr.paid td { color: var(--good); }
.charts { display: grid; grid-template-columns: 1fr; gap: 16px; }
.chart h2 { margin: 0 0 4px; }
.chart svg { width: 100%; height: 180px; background: var(--wash); border: 1px solid var(--line); }
.legend { display: flex; flex-wrap: wrap; gap: 12px; color: var(--muted); font-size: 12px; }
.legend i { display: inline-block; width: 10px; height: 10px; margin-right: 4px; border-radius: 2px; }
)css";

constexpr std::string_view kMetricsJs = R"js(
'use strict';
// Reads the game listener's metrics once a second and draws, per function, requests per second,
// the 99th and 50th latency percentiles and the share of errors over the last minute.
(function () {
  const keep = 60;
  const colours = ['#1f6feb', '#d97706', '#2e7d32', '#c62828', '#7b1fa2', '#00838f', '#6d4c41', '#455a64'];
  const svgNs = 'http://www.w3.org/2000/svg';
  let last = null;
  const history = {};  // function -> [{rps, p50, p99, errors}]
  const served = {};  // Functions that have answered anything since the server started.
  const charts = document.getElementById('charts');

  function parse(text) {
    const out = {};
    for (const line of text.split('\n')) {
      const m = /^(brightlake_[a-z_]+)\{([^}]*)\} ([0-9.eE+-]+)$/.exec(line);
      if (!m) continue;
      const labels = {};
      for (const part of m[2].split(',')) {
        const eq = part.indexOf('=');
        labels[part.slice(0, eq)] = part.slice(eq + 2, -1);
      }
      const fn = labels.function;
      out[fn] = out[fn] || { outcomes: {}, buckets: [] };
      if (m[1] === 'brightlake_requests_total') out[fn].outcomes[labels.outcome] = Number(m[3]);
      if (m[1] === 'brightlake_request_duration_seconds_bucket') {
        out[fn].buckets.push([labels.le === '+Inf' ? Infinity : Number(labels.le), Number(m[3])]);
      }
    }
    return out;
  }

  function total(o) { return Object.values(o.outcomes).reduce((a, b) => a + b, 0); }

  function percentile(before, now, q) {
    const counts = now.buckets.map((b, i) => [b[0], b[1] - (before.buckets[i] ? before.buckets[i][1] : 0)]);
    const n = counts.length ? counts[counts.length - 1][1] : 0;
    if (n <= 0) return null;
    for (const [le, c] of counts) if (c >= q * n) return le === Infinity ? null : le * 1000;
    return null;
  }

  function el(name, attrs) {
    const e = document.createElementNS(svgNs, name);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    return e;
  }

  function draw(title, key, unit) {
    const names = Object.keys(history).filter((f) => served[f]);
    const box = document.createElement('section');
    box.className = 'chart';
    const h = document.createElement('h2');
    box.appendChild(h);
    // Stretched to the page's width: lines keep their width, and the text stays outside.
    const svg = el('svg', { viewBox: '0 0 600 180', preserveAspectRatio: 'none', role: 'img' });
    let max = 0;
    for (const f of names) for (const p of history[f]) if (p[key] !== null) max = Math.max(max, p[key]);
    h.textContent = title + ' (top of the chart: ' + (max > 0 ? (max * 1.1).toFixed(max < 10 ? 2 : 0) : '1') +
                    ' ' + unit + ')';
    max = max > 0 ? max * 1.1 : 1;
    for (let i = 1; i < 4; i++) {
      svg.appendChild(el('line', { x1: 0, x2: 600, y1: i * 45, y2: i * 45, stroke: '#d8dee6', 'stroke-width': 1,
                                   'vector-effect': 'non-scaling-stroke' }));
    }
    const legend = document.createElement('div');
    legend.className = 'legend';
    names.forEach((f, i) => {
      const colour = colours[i % colours.length];
      const pts = history[f].map((p, j) => p[key] === null ? null :
        [(j + keep - history[f].length) * (600 / (keep - 1)), 180 - (p[key] / max) * 170]).filter((p) => p);
      if (pts.length) {
        svg.appendChild(el('polyline', { points: pts.map((p) => p[0].toFixed(1) + ',' + p[1].toFixed(1)).join(' '),
                                         fill: 'none', stroke: colour, 'stroke-width': 2,
                                         'vector-effect': 'non-scaling-stroke' }));
      }
      const item = document.createElement('span');
      const swatch = document.createElement('i');
      swatch.style.background = colour;
      item.appendChild(swatch);
      const now = history[f][history[f].length - 1][key];
      item.appendChild(document.createTextNode(f + ' ' + (now === null ? '-' : now.toFixed(now < 10 ? 2 : 0))));
      legend.appendChild(item);
    });
    box.appendChild(svg);
    box.appendChild(legend);
    return box;
  }

  function render() {
    charts.replaceChildren(draw('Requests per second', 'rps', '/s'), draw('Latency p99', 'p99', 'ms'),
                           draw('Latency p50', 'p50', 'ms'), draw('Errors', 'errors', '%'));
  }

  async function read() {
    try {
      const reply = await fetch('/metrics.txt', { credentials: 'same-origin', cache: 'no-store' });
      if (reply.status === 403) { location.href = '/login'; return; }
      const now = { t: performance.now(), data: parse(await reply.text()) };
      if (last) {
        const dt = (now.t - last.t) / 1000;
        for (const f in now.data) {
          const a = last.data[f] || { outcomes: {}, buckets: [] };
          const b = now.data[f];
          const n = total(b) - total(a);
          served[f] = served[f] || total(b) > 0;
          const bad = n - ((b.outcomes.ok || 0) - (a.outcomes.ok || 0));
          history[f] = history[f] || [];
          history[f].push({ rps: n / dt, p50: percentile(a, b, 0.5), p99: percentile(a, b, 0.99),
                            errors: n > 0 ? (100 * bad) / n : 0 });
          if (history[f].length > keep) history[f].shift();
        }
        render();
      }
      last = now;
    } catch (e) {
      // The next reading tries again.
    }
  }

  read();
  setInterval(read, 1000);
})();
)js";

// Each path must equal the URL a page asks for: Page() links the style sheet and MetricsPage()
// loads the script. The content types matter too, because the console sends
// X-Content-Type-Options: nosniff, under which a browser refuses a style sheet or script declared
// as another type. A new asset needs its constant and a row here and no other registration, since
// AddTo loops over the table. The entries are views into string literals, which live as long as
// the program.
constexpr ConsoleAsset kAssets[] = {
    {"/static/console.css", "text/css; charset=utf-8", kCss},
    {"/static/metrics.js", "text/javascript; charset=utf-8", kMetricsJs},
};

}  // namespace

// Hands out a view of the table, not a copy. The handlers that AddTo registers keep references to
// single entries and read them on later requests. That works because the table stands at namespace
// scope and so has static storage; a table built as a local of this function would leave those
// references dangling.
std::span<const ConsoleAsset> ConsoleAssets() {
    // The span takes its length from the array's type, so a row added above needs no count kept in
    // step.
    return kAssets;
}

}  // namespace srv
