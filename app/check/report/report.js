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

    function Plot(title, xs, lines, join) {
        var box = document.createElement("div");
        box.className = "plot";
        box.setAttribute("data-title", title);
        list.appendChild(box);
        var series = [{ label: "frame" }];
        lines.forEach(function (line, i) {
            series.push({ label: line.label, stroke: COLOURS[i % COLOURS.length], width: 2, spanGaps: !!join });
        });
        var data = [xs].concat(lines.map(function (line) { return line.values; }));
        new uPlot({ title: title, width: 560, height: 240, scales: { x: { time: false } }, series: series }, data, box);
        report.plots.push({ title: title, data: data, colours: series.slice(1).map(function (s) { return s.stroke; }) });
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
        }));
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
