// The page of `zavo view`: the spectra and the model, one row of controls per
// parameter, and the fit.  Every number comes from the server's JSON API
// (README, "zavo view"); the page only draws and keeps the controls.
"use strict";

(() => {
  const token = new URLSearchParams(location.search).get("token") || "";
  const TWO_PI = 2 * Math.PI;
  const CURVE_POINTS = 200;  // the model line, log-spaced over the data's range
  const SLIDER_STEPS = 1000;
  const SLIDER_DECADES = 3;  // a log slider's reach either side of its value

  const $ = (id) => document.getElementById(id);
  const state = {
    session: null,
    spectrum: 0,
    view: "eps",
    rows: [],        // one per parameter, in the function's order
    model: null,     // the last evaluation
    fits: {},        // the last fit entry of each spectrum
    plots: [],
    evaluating: false,
    stale: false,    // the controls changed since the evaluation in flight
    valuesError: false,  // the status is an error of the values, which the next evaluation clears
    draws: 0,
  };

  // ---- the API ----

  async function call(method, path, body) {
    const init = { method, headers: { "X-Zavo-Token": token }, cache: "no-store" };
    if (body !== undefined) {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
    const response = await fetch(path, init);
    let json;
    try {
      json = await response.json();
    } catch (e) {
      json = { error: "the server's answer is not JSON" };
    }
    return { status: response.status, json };
  }

  function setStatus(text, error) {
    const s = $("status");
    s.textContent = text || "";
    s.className = error ? "error" : "";
    state.valuesError = false;
  }

  // An error of the values (an evaluation's, or a field's text that its row
  // cannot take), which goes once they evaluate.
  function setValuesError(text) {
    setStatus(text, true);
    state.valuesError = true;
  }

  // ---- numbers ----

  function format(v, digits = 6) {
    if (v === null || v === undefined) return "";
    if (!Number.isFinite(v)) return String(v);
    if (v === 0) return "0";
    const a = Math.abs(v);
    if (a >= 1e-3 && a < 1e5) return String(Number(v.toPrecision(digits)));
    return v.toExponential(digits - 1).replace(/\.?0+e/, "e");
  }

  function parseNumber(text) {
    const t = text.trim();
    if (t === "") return null;
    const v = Number(t);
    return Number.isFinite(v) ? v : undefined;
  }

  // ---- the rows: slider, number, vary, bounds ----

  // A row is on a log slider when the host fits it on a log scale; a value
  // of 0 (an element switched off) has no place on it.
  function onLogSlider(row) { return row.log && row.value > 0; }

  // A row's bounds: those the parameter file gives (row.min, row.max: a
  // number, or null for none), else those of the parameter's name, whose
  // open side excludes the bound itself.
  function bounds(row) {
    const own = row.info.bounds;
    const side = (given, name, open) =>
      given === undefined ? { at: name, open } : { at: given, open: false };
    return { lo: side(row.min, own.min, own.min_open), hi: side(row.max, own.max, own.max_open) };
  }

  // The slider's range in its own coordinate (log10 of the value on a log
  // slider), centred on the value and kept within the bounds.
  function centreSlider(row) {
    const b = bounds(row);
    const lo = b.lo.at, hi = b.hi.at;
    if (onLogSlider(row)) {
      const u = Math.log10(row.value);
      row.from = Math.max(u - SLIDER_DECADES, lo !== null && lo > 0 ? Math.log10(lo) : -Infinity);
      row.to = Math.min(u + SLIDER_DECADES, hi !== null && hi > 0 ? Math.log10(hi) : Infinity);
    } else if (lo !== null && hi !== null) {
      row.from = lo;
      row.to = hi;
    } else {
      const reach = Math.max(1, Math.abs(row.value));
      row.from = lo !== null ? lo : row.value - reach;
      row.to = hi !== null ? hi : row.value + reach;
    }
    // the slider's ends that are open bounds themselves
    const at = (v) => (onLogSlider(row) ? (v !== null && v > 0 ? Math.log10(v) : null) : v);
    row.fromOpen = b.lo.open && at(lo) === row.from;
    row.toOpen = b.hi.open && at(hi) === row.to;
    // a parameter positive by nature at 0 is an element switched off: it
    // comes on when a positive value is typed
    const off = row.info.log_scale && !(row.value > 0);
    row.slider.disabled = off || !(row.to > row.from);
    row.slider.title = off ? "switched off: type a positive value" : "";
    placeSlider(row);
  }

  function placeSlider(row) {
    if (row.slider.disabled) return;
    const u = onLogSlider(row) ? Math.log10(row.value) : row.value;
    row.slider.value = String(Math.round(SLIDER_STEPS * (u - row.from) / (row.to - row.from)));
  }

  function sliderValue(row) {
    const step = (row.to - row.from) / SLIDER_STEPS;
    let u = row.from + step * Number(row.slider.value);
    // an open bound is approached, never reached
    if (row.fromOpen && u <= row.from) u = row.from + step / 2;
    if (row.toOpen && u >= row.to) u = row.to - step / 2;
    const v = onLogSlider(row) ? Math.pow(10, u) : u;
    // a closed bound at an end is reached exactly, not a rounding beyond it
    const b = bounds(row);
    if (b.lo.at !== null && v < b.lo.at) return b.lo.at;
    if (b.hi.at !== null && v > b.hi.at) return b.hi.at;
    return v;
  }

  function showValue(row) {
    row.number.value = format(row.value, 8);
    row.number.dataset.value = String(row.value);
    row.number.classList.remove("invalid");
  }

  function setRow(row, setting) {
    row.value = setting.value;
    row.vary.checked = !!setting.vary;
    // as in a parameter file: absent, the bound of the name; null, none
    row.min = "min" in setting ? setting.min : undefined;
    row.max = "max" in setting ? setting.max : undefined;
    row.log = setting.log !== undefined ? !!setting.log : row.info.log_scale && row.value > 0;
    showBound(row.minField, row.min);
    showBound(row.maxField, row.max);
    showValue(row);
    centreSlider(row);
  }

  function showBound(field, bound) {
    field.value = bound === undefined ? "" : bound === null ? "none" : format(bound, 8);
    field.classList.remove("invalid");
  }

  // "" leaves the bound to the name, "none" (or inf) removes it.
  function parseBound(text) {
    const t = text.trim().toLowerCase();
    if (t === "") return undefined;
    if (["none", "inf", "-inf", "+inf", "infinity", "-infinity"].includes(t)) return null;
    const v = Number(t);
    return Number.isFinite(v) ? v : NaN;
  }

  // A field whose text the row cannot take: marked, and said in the status;
  // the row keeps the value it had, which Fit, Auto and Save would not show.
  function refuseText(field, why) {
    field.classList.add("invalid");
    const text = field.value.trim();
    field.dataset.error = field.getAttribute("aria-label") + (text ? ": '" + text + "' " + why : ": a number is needed");
    setValuesError(field.dataset.error);
  }

  // what a field marked so says, or null when every field holds what its row uses
  function refusedText() {
    const field = document.querySelector("#parameters input.invalid");
    return field ? field.dataset.error : null;
  }

  function boundPlaceholder(info, side) {
    const b = info.bounds;
    if (side === "min") return b.min === null ? "none" : (b.min_open ? "> " : "≥ ") + format(b.min, 4);
    return b.max === null ? "none" : (b.max_open ? "< " : "≤ ") + format(b.max, 4);
  }

  function setValue(row, value) {
    const wasOn = row.value > 0;
    row.value = value;
    // a parameter positive by nature goes on the log scale as it is switched
    // on, as a file's bare positive value would; a value moved while on keeps
    // the scale the row had (a file's "log": false stays)
    if (row.info.log_scale && !wasOn && value > 0) row.log = true;
    showValue(row);
    centreSlider(row);
  }

  function buildRows() {
    const body = document.querySelector("#parameters tbody");
    body.textContent = "";
    state.rows = state.session.function.parameters.map((info, index) => {
      const tr = document.createElement("tr");
      tr.dataset.parameter = info.name;
      const cell = (child, cls) => {
        const td = document.createElement("td");
        if (cls) td.className = cls;
        if (typeof child === "string") td.textContent = child; else if (child) td.appendChild(child);
        tr.appendChild(td);
        return td;
      };
      const input = (type, cls, label) => {
        const e = document.createElement("input");
        e.type = type;
        e.className = cls;
        e.setAttribute("aria-label", info.name + " " + label);
        return e;
      };
      const row = { info, index, name: info.name, value: 0, min: undefined, max: undefined, log: false, from: 0, to: 1 };
      const nameCell = cell(info.name, "name");
      nameCell.title = info.description;
      if (info.unit) {
        const unit = document.createElement("span");
        unit.className = "unit";
        unit.textContent = " " + info.unit;
        nameCell.appendChild(unit);
      }
      row.slider = input("range", "slider", "slider");
      row.slider.min = "0";
      row.slider.max = String(SLIDER_STEPS);
      row.slider.step = "1";
      cell(row.slider);
      row.number = input("text", "number", "value");
      row.number.inputMode = "decimal";
      cell(row.number);
      row.vary = input("checkbox", "vary", "vary");
      cell(row.vary);
      row.minField = input("text", "bound min", "minimum");
      row.maxField = input("text", "bound max", "maximum");
      row.minField.placeholder = boundPlaceholder(info, "min");
      row.maxField.placeholder = boundPlaceholder(info, "max");
      row.minField.title = row.maxField.title = "empty: the bound of the name; none: no bound";
      cell(row.minField);
      cell(row.maxField);
      row.fitted = cell("", "fitted");

      row.slider.addEventListener("input", () => {
        row.value = sliderValue(row);
        showValue(row);
        requestEvaluate();
      });
      // let go at an end: the range moves on, so the next drag goes further
      row.slider.addEventListener("change", () => centreSlider(row));
      row.number.addEventListener("change", () => {
        const v = parseNumber(row.number.value);
        if (v === undefined || v === null) {
          refuseText(row.number, "is not a number (a decimal point, e.g. 1.5e-8)");
          return;
        }
        setValue(row, v);
        requestEvaluate();
      });
      // the server keeps it with the values, for a reloaded page
      row.vary.addEventListener("change", requestEvaluate);
      for (const [field, key] of [[row.minField, "min"], [row.maxField, "max"]]) {
        field.addEventListener("change", () => {
          const v = parseBound(field.value);
          if (Number.isNaN(v)) {
            refuseText(field, "is neither a number nor none (empty: the bound of the name)");
            return;
          }
          field.classList.remove("invalid");
          row[key] = v;
          centreSlider(row);
          requestEvaluate();
        });
      }
      body.appendChild(tr);
      return row;
    });
  }

  function applySetup(setup) {
    for (const row of state.rows) setRow(row, setup[row.name] || { value: row.info.default, vary: false });
  }

  // The controls as a parameter file: what the API takes and --params reads.
  function parameterFile() {
    const file = {};
    for (const row of state.rows) {
      const entry = { value: row.value, vary: row.vary.checked };
      if (row.min !== undefined) entry.min = row.min;
      if (row.max !== undefined) entry.max = row.max;
      entry.log = onLogSlider(row);
      file[row.name] = entry;
    }
    return file;
  }

  // ---- the views ----

  // Each view turns (f, eps', eps'') into the quantities of its panels; the
  // conductivities in S/cm, with the host's vacuum permittivity in F/cm.
  const eps0 = () => state.session.epsilon0;
  const VIEWS = {
    eps: { panels: [["ε′", (f, e1) => e1], ["ε″", (f, e1, e2) => e2]], log: true, elements: true },
    sigma: {
      panels: [["σ′ (S/cm)", (f, e1, e2) => TWO_PI * f * eps0() * e2], ["σ″ (S/cm)", (f, e1) => TWO_PI * f * eps0() * e1]],
      log: true,
      elements: true,
    },
    modulus: {
      panels: [["M′", (f, e1, e2) => e1 / (e1 * e1 + e2 * e2)], ["M″", (f, e1, e2) => e2 / (e1 * e1 + e2 * e2)]],
      log: true,
      elements: true,
    },
    tand: { panels: [["tan δ", (f, e1, e2) => e2 / e1]], log: true },
    cole: { panels: [], log: false },
  };

  const DATA_COLOUR = "#1f5fa8", MODEL_COLOUR = "#d2461e", IMAG_COLOUR = "#2e8b57";

  function sortedData() {
    const s = state.session.spectra[state.spectrum];
    const order = s.frequency.map((_, i) => i).sort((a, b) => s.frequency[a] - s.frequency[b]);
    return { s, order };
  }

  // Data points and model curve on one x axis: uPlot wants a single sorted
  // x array, so the two are merged with gaps where a series has no value.
  // `ybs` are the curves on xb (the model, then the elements).
  function merge(xa, ya, xb, ybs) {
    const x = [], a = [], bs = ybs.map(() => []);
    let i = 0, j = 0;
    const takeB = (k) => bs.forEach((b, n) => b.push(k === null ? null : ybs[n][k]));
    while (i < xa.length || j < xb.length) {
      if (j >= xb.length || (i < xa.length && xa[i] < xb[j])) { x.push(xa[i]); a.push(ya[i++]); takeB(null); }
      else if (i >= xa.length || xb[j] < xa[i]) { x.push(xb[j]); a.push(null); takeB(j++); }
      else { x.push(xa[i]); a.push(ya[i++]); takeB(j++); }
    }
    return [x, a, ...bs];
  }

  // The element contributions as thin lines, one colour each.
  const ELEMENT_COLOURS = ["#8c6bb1", "#41ae76", "#ef6548", "#4292c6", "#dd3497", "#cc4c02", "#737373", "#88419d"];
  const elementNames = () => ((state.model && state.model.curve && state.model.curve.elements) || []).map((e) => e.element);

  // A spectrum of more than MOST_MARKERS points is drawn as that many of
  // them, spread evenly over its frequencies, as `zavo fit --plot` draws one
  // (plot_thinning.h): the eye gains nothing past them, and the markers of
  // 200 000 points took the page seconds a redraw.
  const MOST_MARKERS = 2000;
  function thinned(n, cap) {
    if (n <= cap) return Array.from({ length: n }, (_, i) => i);
    return Array.from({ length: cap }, (_, k) => Math.round(k * (n - 1) / (cap - 1)));
  }

  const positive = (v) => (v !== null && v > 0 && Number.isFinite(v) ? v : null);
  const finite = (v) => (v !== null && Number.isFinite(v) ? v : null);

  const ticks = (u, splits) => splits.map((v) => format(v, 3));

  // A spectrum of one frequency has a model of one point, a line of no
  // length: the model (and each element) is drawn as a dot there, as
  // `zavo fit --plot` draws it.
  function oneFrequency() {
    const f = state.session.spectra[state.spectrum].frequency;
    return f.every((v) => v === f[0]);
  }

  function plotWidth() { return Math.max(320, $("plots").clientWidth - 8); }

  function frequencyPlotOptions(label, logY, height, elements) {
    const dot = oneFrequency();
    return {
      width: plotWidth(),
      height,
      cursor: { sync: { key: "zavo" } },
      scales: { x: { time: false, distr: 3 }, y: logY ? { distr: 3 } : { auto: true } },
      axes: [{ label: "frequency (Hz)", values: ticks }, { label, size: 60, values: ticks }],
      series: [
        { label: "f (Hz)", value: (u, v) => format(v, 4) },
        { label: "data", stroke: DATA_COLOUR, paths: () => null, points: { show: true, size: 5, fill: DATA_COLOUR },
          value: (u, v) => format(v, 5) },
        { label: "model", stroke: MODEL_COLOUR, width: 1.5, spanGaps: true, points: { show: dot, size: 7 },
          value: (u, v) => format(v, 5) },
        ...elements.map((name, n) => ({
          label: name, stroke: ELEMENT_COLOURS[n % ELEMENT_COLOURS.length], width: 1, dash: [4, 3],
          spanGaps: true, points: { show: dot, size: 5 }, value: (u, v) => format(v, 4),
        })),
      ],
    };
  }

  function destroyPlots() {
    for (const p of state.plots) p.destroy();
    state.plots = [];
    for (const id of ["plot-a", "plot-b", "plot-r"]) $(id).textContent = "";
  }

  function buildPlots() {
    destroyPlots();
    const view = VIEWS[state.view];
    // the elements drawn: those of the last evaluation, in the views of eps', eps'' and the like
    state.drawnElements = view.elements ? elementNames() : [];
    const ids = ["plot-a", "plot-b"];
    if (state.view === "cole") {
      const dot = oneFrequency();
      const opts = {
        mode: 2,
        width: plotWidth(),
        height: 420,
        scales: { x: { time: false, auto: true }, y: { auto: true } },
        axes: [{ label: "ε′", values: ticks }, { label: "ε″", size: 60, values: ticks }],
        series: [
          {},
          { label: "data", stroke: DATA_COLOUR, fill: DATA_COLOUR, paths: uPlot.paths.points(), points: { show: true, size: 5 },
            facets: [{ scale: "x", auto: true }, { scale: "y", auto: true }] },
          { label: "model", stroke: MODEL_COLOUR, width: 1.5, points: { show: dot, size: 7 },
            ...(dot ? { fill: MODEL_COLOUR, paths: uPlot.paths.points() } : { paths: uPlot.paths.linear() }),
            facets: [{ scale: "x", auto: true }, { scale: "y", auto: true }] },
        ],
      };
      state.plots.push(new uPlot(opts, [null, [[], []], [[], []]], $("plot-a")));
    } else {
      view.panels.forEach(([label], k) => {
        state.plots.push(new uPlot(frequencyPlotOptions(label, view.log, 200, state.drawnElements),
          [[], [], [], ...state.drawnElements.map(() => [])], $(ids[k])));
      });
    }
    const residualOptions = {
      width: plotWidth(),
      height: 130,
      cursor: { sync: { key: "zavo" } },
      scales: { x: { time: false, distr: 3 }, y: { auto: true } },
      axes: [{ label: "frequency (Hz)", values: ticks },
             { label: "residual", size: 60, values: ticks }],
      series: [
        { label: "f (Hz)", value: (u, v) => format(v, 4) },
        { label: "ε′", stroke: DATA_COLOUR, paths: () => null, points: { show: true, size: 4, fill: DATA_COLOUR },
          value: (u, v) => format(v, 3) },
        { label: "ε″", stroke: IMAG_COLOUR, paths: () => null, points: { show: true, size: 4, fill: IMAG_COLOUR },
          value: (u, v) => format(v, 3) },
      ],
    };
    state.plots.push(new uPlot(residualOptions, [[], [], []], $("plot-r")));
  }

  function draw() {
    if (!state.model) return;
    const view = VIEWS[state.view];
    const { s, order } = sortedData();
    const m = state.model;
    const f = order.map((i) => s.frequency[i]);
    const d1 = order.map((i) => s.eps_real[i]), d2 = order.map((i) => s.eps_imag[i]);
    const curve = m.curve || { frequency: f, eps_real: order.map((i) => m.eps_real[i]), eps_imag: order.map((i) => m.eps_imag[i]) };
    // the data a log axis cannot show, counted as `zavo fit --plot` counts them,
    // over every point; the points drawn
    const hidden = [];
    const drawn = thinned(f.length, MOST_MARKERS);
    const pick = (values) => drawn.map((j) => values[j]);
    if (state.view === "cole") {
      state.plots[0].setData([null, [pick(d1), pick(d2)], [curve.eps_real.map(finite), curve.eps_imag.map(finite)]]);
    } else {
      const keep = view.log ? positive : finite;
      // an element switched on or off: the plots get its line or lose it
      const names = view.elements ? elementNames() : [];
      if (names.join() !== state.drawnElements.join()) buildPlots();
      // quantity q of a curve (the model or an element) at the curve's frequencies
      const along = (c, q) => curve.frequency.map((fk, j) =>
        c.eps_real[j] === null || c.eps_imag[j] === null ? null : keep(q(fk, c.eps_real[j], c.eps_imag[j])));
      view.panels.forEach(([label, q], k) => {
        const yd = f.map((fk, j) => keep(q(fk, d1[j], d2[j])));
        const missing = yd.filter((v) => v === null).length;
        if (missing > 0 && view.log)
          hidden.push(label + ": " + missing + " of " + yd.length + " points ≤ 0 or not finite, not shown on the log axis");
        const elements = names.map((name) => along(curve.elements.find((e) => e.element === name), q));
        state.plots[k].setData(merge(pick(f), pick(yd), curve.frequency, [along(curve, q), ...elements]));
      });
    }
    const residuals = pick(order);
    state.plots[state.plots.length - 1].setData([pick(f), residuals.map((i) => finite(m.residual_real[i])),
      residuals.map((i) => finite(m.residual_imag[i]))]);
    // the data's markers a panel draws, for the page's tests
    document.body.dataset.markers = String(drawn.length);
    const notes = $("notes");
    notes.textContent = "";
    for (const text of hidden) line(notes, text);
    state.draws += 1;
    document.body.dataset.draws = String(state.draws);
  }

  // ---- evaluation as the controls move: one request in flight, the latest
  // values sent when it returns ----

  function requestEvaluate() {
    state.stale = true;
    if (!state.evaluating) evaluate();
  }

  // whether an evaluation is in flight, on the page's body for its tests
  function setEvaluating(evaluating) {
    state.evaluating = evaluating;
    document.body.dataset.evaluating = String(evaluating);
  }

  async function evaluate() {
    setEvaluating(true);
    try {
      while (state.stale) {
        state.stale = false;
        const started = performance.now();
        const r = await call("POST", "/api/evaluate",
          { spectrum: state.spectrum, parameters: parameterFile(), points: CURVE_POINTS });
        if (r.status === 200) {
          const answered = performance.now();
          state.model = r.json;
          draw();
          // request and parsed answer, then the redraw, for bench/view_page.py
          document.body.dataset.answerMs = String(answered - started);
          document.body.dataset.roundTripMs = String(performance.now() - started);
          // an evaluation's error goes once the values evaluate; a fit's
          // status (not converged, say) stays
          if (state.valuesError) {
            const refused = refusedText();
            if (refused) setValuesError(refused); else setStatus("");
          }
        } else {
          setValuesError(r.json.error || "evaluation failed (" + r.status + ")");
        }
      }
    } catch (e) {
      setValuesError("the server does not answer: " + e.message);
    } finally {
      setEvaluating(false);
    }
  }

  // ---- fit, auto, save, reset ----

  function setBusy(busy) {
    for (const id of ["auto", "fit", "reset"]) $(id).disabled = busy;
    // the answer is the fit of the file shown: the file stays until it comes
    $("spectrum").disabled = busy || state.session.spectra.length < 2;
  }

  function line(parent, text, cls) {
    const div = document.createElement("div");
    if (cls) div.className = cls;
    div.textContent = text;
    parent.appendChild(div);
    return div;
  }

  // The fit's report beside the plot, from its result entry.
  function showReport() {
    const report = $("report");
    report.textContent = "";
    const entry = state.fits[state.spectrum];
    for (const row of state.rows) row.fitted.textContent = "";
    if (!entry) return;
    line(report, entry.data);
    line(report, entry.converged ? "converged" : "NOT converged: " + entry.solver_message, entry.converged ? "" : "bad");
    const chi = line(report, "");
    chi.appendChild(document.createTextNode("χ² = "));
    const chi2 = document.createElement("span");
    chi2.id = "chi2";
    chi2.dataset.value = String(entry.chi2);
    chi2.textContent = format(entry.chi2, 6);
    chi.appendChild(chi2);
    chi.appendChild(document.createTextNode(", reduced χ² = " + format(entry.reduced_chi2, 6)));
    line(report, entry.points + " points, " + entry.evaluations + " evaluations, " + format(entry.seconds, 3) + " s");
    line(report, "");
    for (const row of state.rows) {
      const p = entry.parameters[row.name];
      if (!p || !p.vary) continue;
      const known = typeof p.stderr === "number";
      let text = format(p.value, 6) + " ± " + (known ? format(p.stderr, 2) : "unknown");
      if (known && typeof p.value === "number" && p.value) text += " (" + format(100 * Math.abs(p.stderr / p.value), 2) + " %)";
      // how the parameter ended, where the host says and it is not plainly free
      if (p.status && p.status !== "free") text += " [" + p.status + (p.reason ? ": " + p.reason : "") + "]";
      row.fitted.textContent = text;
      line(report, row.name + "  " + text);
    }
    const strong = [];
    const names = Object.keys(entry.correlation || {});
    names.forEach((a, i) => names.slice(i + 1).forEach((b) => {
      const r = entry.correlation[a][b];
      if (typeof r === "number" && Math.abs(r) > 0.9) strong.push(a + "–" + b + " " + format(r, 3));
    }));
    if (strong.length) {
      line(report, "");
      line(report, "correlations above 0.9: " + strong.join(", "));
    }
    if (entry.auto) {
      line(report, "");
      line(report, "candidates (* chosen):  elements  k  χ²  BIC  converged");
      entry.auto.candidates.forEach((c, i) => line(report, (i === entry.auto.chosen ? "* " : "  ") +
        (c.elements.join("+") || "none") + "  " + c.free_parameters + "  " + format(c.chi2, 5) + "  " +
        format(c.bic, 6) + "  " + (c.converged ? "yes" : "no")));
    }
  }

  // A fit's values of the varied parameters into the rows.
  function takeEntry(entry) {
    for (const row of state.rows) {
      const p = entry.parameters[row.name];
      // a value the fit could not give a number for stays as it was
      if (!p || typeof p.value !== "number") continue;
      if (p.vary) setValue(row, p.value);
    }
  }

  // What Auto keeps: the parameters fixed by hand away from their defaults;
  // the rest the host estimates from the data.
  function fixedByHand() {
    const file = parameterFile(), kept = {};
    for (const row of state.rows)
      if (!row.vary.checked && row.value !== row.info.default) kept[row.name] = file[row.name];
    return kept;
  }

  async function runFit(path, label, parameters) {
    const refused = refusedText();
    if (refused) {
      setValuesError(refused + ": " + label + " not started");
      return;
    }
    setBusy(true);
    setStatus(label + "…");
    try {
      const r = await call("POST", path, { spectrum: state.spectrum, parameters });
      if (r.status !== 200) {
        setStatus(r.json.error || label + " failed (" + r.status + ")", true);
        return;
      }
      state.fits[state.spectrum] = r.json;
      if (r.json.auto) {
        // the chosen model: its values, vary flags and bounds, as the session now holds them
        const session = await call("GET", "/api/session");
        if (session.status === 200) applySetup(session.json.current);
      } else {
        takeEntry(r.json);
      }
      showReport();
      setStatus(r.json.converged ? label + ": converged" : label + ": not converged", !r.json.converged);
      requestEvaluate();
    } catch (e) {
      setStatus("the server does not answer: " + e.message, true);
    } finally {
      setBusy(false);
      // answered, for the page's tests
      document.body.dataset.answers = String(Number(document.body.dataset.answers || 0) + 1);
    }
  }

  function save() {
    const refused = refusedText();
    if (refused) {
      setValuesError(refused + ": not saved");
      return;
    }
    const text = JSON.stringify(parameterFile(), null, 2) + "\n";
    const url = URL.createObjectURL(new Blob([text], { type: "application/json" }));
    const a = document.createElement("a");
    const stem = state.session.spectra[state.spectrum].name.replace(/\.[^.]*$/, "");
    a.href = url;
    a.download = stem + "-params.json";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    setStatus("saved " + a.download);
  }

  function reset() {
    applySetup(state.session.start);
    state.fits = {};
    showReport();
    setStatus("");
    requestEvaluate();
  }

  // ---- start ----

  // The file and the view shown, kept in the tab for a reload (the server
  // keeps the values); a tab holds none where its storage is refused.
  const PLACE = "zavo-view-place-" + token;

  function keepPlace() {
    try {
      sessionStorage.setItem(PLACE, JSON.stringify({ spectrum: state.spectrum, view: state.view }));
    } catch (e) { /* the place is not kept */ }
  }

  function keptPlace() {
    try {
      return JSON.parse(sessionStorage.getItem(PLACE)) || {};
    } catch (e) {
      return {};
    }
  }

  async function start() {
    const r = await call("GET", "/api/session");
    if (r.status !== 200) {
      setStatus(r.json.error || "no session (" + r.status + ")", true);
      return;
    }
    const session = state.session = r.json;
    document.title = "zavo view: " + session.function.name;
    $("title").textContent = session.function.name;
    const select = $("spectrum");
    session.spectra.forEach((s, i) => {
      const o = document.createElement("option");
      o.value = String(i);
      o.textContent = s.name;
      o.title = s.file;
      select.appendChild(o);
    });
    select.disabled = session.spectra.length < 2;
    $("auto").disabled = !session.auto;
    // a reloaded page: the file and the view it showed
    const place = keptPlace();
    if (Number.isInteger(place.spectrum) && place.spectrum >= 0 && place.spectrum < session.spectra.length)
      state.spectrum = place.spectrum;
    if (Object.hasOwn(VIEWS, place.view)) state.view = place.view;
    select.value = String(state.spectrum);
    $("view").value = state.view;
    buildRows();
    applySetup(session.current);
    buildPlots();

    // a series: the values carry over from one file to the next
    select.addEventListener("change", () => {
      state.spectrum = Number(select.value);
      keepPlace();
      state.model = null;
      buildPlots();
      showReport();
      requestEvaluate();
    });
    $("view").addEventListener("change", () => {
      state.view = $("view").value;
      keepPlace();
      buildPlots();
      draw();
    });
    $("fit").addEventListener("click", () => runFit("/api/fit", "fit", parameterFile()));
    $("auto").addEventListener("click", () => runFit("/api/auto", "auto", fixedByHand()));
    $("save").addEventListener("click", save);
    $("reset").addEventListener("click", reset);
    // the plots take the width the parameter table leaves
    new ResizeObserver(() => {
      for (const p of state.plots) if (p.width !== plotWidth()) p.setSize({ width: plotWidth(), height: p.height });
    }).observe($("plots"));
    requestEvaluate();
  }

  window.addEventListener("DOMContentLoaded", start);
})();
