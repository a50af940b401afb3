// The report's plots, drawn by uPlot from the checker's own JSON in #check-data;
// what each plot was given stays in window.zunaReport for whoever reads the page.
(function () {
    "use strict";
    var report = { data: JSON.parse(document.getElementById("check-data").textContent), plots: [], drawn: false };
    window.zunaReport = report;
    var COLOURS = ["#d62728", "#1f77b4", "#2ca02c", "#ff7f0e"];
    var COMPONENTS = ["x", "y", "z", "w"];
    var list = document.getElementById("plot-list");

    // A click shows a picture at full size, another shrinks it back
    Array.prototype.forEach.call(document.querySelectorAll("figure.picture img"), function (img) {
        img.addEventListener("click", function () { img.classList.toggle("full"); });
    });

    // An axis's figure in a few characters: a count of a million in full overflows
    // the axis and shows cut ("0,000")
    function AxisFigure(value) {
        var size = Math.abs(value);
        if (size >= 1e9) return +(value / 1e9).toPrecision(3) + "G";
        if (size >= 1e6) return +(value / 1e6).toPrecision(3) + "M";
        if (size >= 1e4) return +(value / 1e3).toPrecision(3) + "k";
        return String(+value.toPrecision(4));
    }
    var AXIS_FONT = "12px system-ui, -apple-system, sans-serif";
    var measure = document.createElement("canvas").getContext("2d");
    measure.font = AXIS_FONT;
    function TextWidth(text) { return measure.measureText(text).width; }

    // counts: whole numbers from 0 up, the axis never below 0 nor split finer than 1
    function Plot(title, xs, lines, join, counts) {
        var box = document.createElement("div");
        box.className = "plot";
        box.setAttribute("data-title", title);
        list.appendChild(box);
        var series = [{ label: "frame" }];
        lines.forEach(function (line, i) {
            series.push({ label: line.label, stroke: COLOURS[i % COLOURS.length], width: 2, spanGaps: !!join });
        });
        var data = [xs].concat(lines.map(function (line) { return line.values; }));
        // What the axis was last drawn with, for whoever reads the page
        var given = { title: title, data: data, colours: series.slice(1).map(function (s) { return s.stroke; }),
                      y_labels: [], y_label_px: [], y_axis_px: 0 };
        var y_axis = {
            font: AXIS_FONT,
            values: function (self, ticks) {
                given.y_labels = ticks.map(AxisFigure);
                given.y_label_px = given.y_labels.map(TextWidth);
                return given.y_labels;
            },
            // Wide enough for its longest figure, beside the ticks and the gap
            size: function (self, values) {
                var widest = 0;
                (values || []).forEach(function (text) { widest = Math.max(widest, TextWidth(text)); });
                given.y_axis_px = Math.ceil(widest) + 20;
                return given.y_axis_px;
            }
        };
        var scales = { x: { time: false } };
        if (counts) {
            y_axis.incrs = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1e3, 2e3, 5e3, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5, 1e6, 2e6, 5e6];
            scales.y = { range: function (self, least, most) { return [0, most > 0 ? most * 1.05 : 1]; } };
        }
        new uPlot({ title: title, width: 560, height: 240, scales: scales, series: series,
                    axes: [{ font: AXIS_FONT }, y_axis] }, data, box);
        report.plots.push(given);
    }

    // A series measured at some frames only, on the frames' axis: null elsewhere
    function OnFrames(frames, at, values) {
        var by_frame = {};
        at.forEach(function (frame, i) { by_frame[frame] = values[i]; });
        return frames.map(function (frame) { return frame in by_frame ? by_frame[frame] : null; });
    }

    var series = report.data.series;
    if (!series || series.frames.length === 0) {
        var why = report.data.dynamics && report.data.dynamics.skipped;
        list.textContent = "No frame ran" + (why ? ": " + why : "") + ", so there is nothing to plot.";
        report.drawn = true;
        return;
    }
    var names = Object.keys(series.streams);
    names.forEach(function (name) {
        COMPONENTS.forEach(function (component) {
            var figures = series.streams[name][component];
            Plot(name + "." + component + ": least, greatest and mean", series.read_back_frames, [
                { label: "least", values: figures.least },
                { label: "greatest", values: figures.most },
                { label: "mean", values: figures.mean }
            ]);
        });
        Plot(name + ": non-finite values", series.read_back_frames, COMPONENTS.map(function (component) {
            return { label: component, values: series.streams[name][component].non_finite };
        }), false, true);
    });
    Plot("Spread of the positions (greatest less least)", series.read_back_frames, ["x", "y", "z"].map(function (axis) {
        return { label: axis, values: series.spread[axis] };
    }));
    Plot("Share of the picture lit", series.frames, [{ label: "lit share", values: series.lit_share }]);
    Plot("Update pass, ms a frame, beside the minimal set's", series.frames, [
        { label: "the set's", values: series.update_ms },
        { label: "minimal set's", values: OnFrames(series.frames, series.minimal_frames, series.minimal_update_ms) }
    ], true);
    Plot("Draw pass, ms a frame, beside the minimal set's", series.frames, [
        { label: "the set's", values: series.draw_ms },
        { label: "minimal set's", values: OnFrames(series.frames, series.minimal_frames, series.minimal_draw_ms) }
    ], true);
    (series.traced || []).forEach(function (traced) {
        names.forEach(function (name) {
            Plot("Particle " + traced.particle + ": " + name, series.frames, COMPONENTS.map(function (component) {
                return { label: component, values: traced.streams[name][component] };
            }));
        });
    });
    report.drawn = true;
})();
