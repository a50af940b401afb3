#!/usr/bin/env python3
"""Opens a zuna-check report in headless Chromium, driven over its DevTools pipe,
and holds the page against the JSON of the same run: no console error, every plot
drawn, each finding on its code with its line and column marked, the pictures
decoded, and the page's numbers the JSON's. Prints one line a failure; exit 1 on any.
  open_report.py CHROMIUM REPORT.html RUN.json SET_DIR
"""
import fcntl
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

CHROMIUM, REPORT, RUN_JSON, SET_DIR = sys.argv[1:5]
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"]
# How far a picture's lit share, decoded, may lie from the checker's count: JPEG at
# quality 95 lifts some dark pixels round the points over the level (0.33 for 0.28)
LIT_MARGIN = 0.1
SET_FILES = ["tfvs.fx", "rendervs.fx", "rendergs.fx", "renderfs.fx"]

# What the page is asked once its plots are made, two frames later so that they are painted
PROBE = r"""
new Promise(function (done) { requestAnimationFrame(function () { requestAnimationFrame(function () {
    var report = window.zunaReport || {};
    function Rgb(hex) { return [1, 3, 5].map(function (i) { return parseInt(hex.substr(i, 2), 16); }); }
    // A plot is drawn when its canvas holds a pixel of one of its lines' colours
    var plots = Array.prototype.map.call(document.querySelectorAll(".plot"), function (box, i) {
        var canvas = box.querySelector("canvas");
        var given = (report.plots || [])[i] || { colours: [] };
        var pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        var colours = given.colours.map(Rgb), lines = 0;
        for (var p = 0; p < pixels.length; p += 4) {
            if (pixels[p + 3] < 200) continue;
            for (var c = 0; c < colours.length; c++)
                if (Math.abs(pixels[p] - colours[c][0]) < 24 && Math.abs(pixels[p + 1] - colours[c][1]) < 24 &&
                    Math.abs(pixels[p + 2] - colours[c][2]) < 24) { lines++; break; }
        }
        return { title: box.getAttribute("data-title"), line_pixels: lines, data: given.data || null,
                 y_labels: given.y_labels || [], y_label_px: given.y_label_px || [], y_axis_px: given.y_axis_px || 0 };
    });
    // A picture's lit share as the checker counts it (a channel at 8 or more), read from the decoded pixels
    var images = Array.prototype.map.call(document.images, function (img) {
        var lit = null;
        if (img.complete && img.naturalWidth > 0 && img.closest("figure.picture")) {
            var canvas = document.createElement("canvas");
            canvas.width = img.naturalWidth;
            canvas.height = img.naturalHeight;
            var context = canvas.getContext("2d");
            context.drawImage(img, 0, 0);
            var pixels = context.getImageData(0, 0, canvas.width, canvas.height).data, count = 0;
            for (var p = 0; p < pixels.length; p += 4)
                count += pixels[p] >= 8 || pixels[p + 1] >= 8 || pixels[p + 2] >= 8 ? 1 : 0;
            lit = count / (pixels.length / 4);
        }
        return { frame: img.getAttribute("data-frame"), complete: img.complete, width: img.naturalWidth,
                 height: img.naturalHeight, lit_share: lit };
    });
    var findings = Array.prototype.map.call(document.querySelectorAll(".finding"), function (div) {
        var marked = div.querySelector(".excerpt .line.marked");
        var mark = marked ? marked.querySelector("mark") : null;
        var before = "";
        if (mark) {
            var range = document.createRange();
            range.setStart(marked, 1);
            range.setEndBefore(mark);
            before = range.toString();
        }
        return { file: div.getAttribute("data-file"), line: div.getAttribute("data-line"),
                 column: div.getAttribute("data-column"), where: div.querySelector(".where").textContent,
                 excerpt: !!div.querySelector(".excerpt"),
                 marked_line: marked ? marked.getAttribute("data-line") : null,
                 marked_number: marked ? marked.querySelector(".number").textContent : null,
                 marked_text: marked ? marked.textContent.substr(marked.querySelector(".number").textContent.length) : null,
                 before_mark: mark ? before : null, mark: mark ? mark.textContent : null };
    });
    function Count(id) { var e = document.querySelector(id + " .count"); return e ? Number(e.getAttribute("data-count")) : null; }
    function Figure(id) { var e = document.querySelector(id); return e ? Number(e.textContent) : null; }
    done(JSON.stringify({ drawn: report.drawn === true, embedded: report.data || null, plots: plots, images: images,
        findings: findings, errors: Count("#errors"), warnings: Count("#warnings"),
        frames_run: Figure("#frames-run"), frames_asked: Figure("#frames-asked") }));
}); }); })
"""


class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="zuna-report-chromium-")
        to_child, self.write_end = os.pipe()
        self.read_end, from_child = os.pipe()
        # Above 4, so that moving them to 3 and 4 in the child overwrites neither
        to_child_high = fcntl.fcntl(to_child, fcntl.F_DUPFD, 10)
        from_child_high = fcntl.fcntl(from_child, fcntl.F_DUPFD, 10)
        os.close(to_child)
        os.close(from_child)

        # Python's own descriptors are not inherited; the two dup2 makes are
        def Pipes():
            os.dup2(to_child_high, 3)
            os.dup2(from_child_high, 4)

        flags = FLAGS + ["--user-data-dir=" + self.profile, "--remote-debugging-pipe"]
        # Chromium's sandbox refuses to run as root, and is wanted everywhere else
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen([CHROMIUM] + flags + ["about:blank"], preexec_fn=Pipes,
                                        close_fds=False, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_child_high)
        os.close(from_child_high)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def Close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def Message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.read_end, 65536)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def Send(self, method, params=None, session=None):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self.write_end, json.dumps(command).encode() + b"\0")
        while True:
            message = self.Message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(method + ": " + json.dumps(message["error"]))
                return message["result"]
            self.events.append(message)

    def WaitFor(self, method):
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                del self.events[i]
                return event
        while True:
            message = self.Message()
            if message.get("method") == method:
                return message
            self.events.append(message)


def ConsoleErrors(events):
    errors = []
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.exceptionThrown":
            errors.append(params["exceptionDetails"].get("exception", {}).get("description", "an exception"))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            errors.append(" ".join(str(a.get("value", a.get("description"))) for a in params.get("args", [])))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            errors.append(params["entry"].get("text", ""))
    return errors


def OpenReport():
    browser = Browser()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        target = browser.Send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.Send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Runtime", "Log", "Page"):
            browser.Send(domain + ".enable", session=session)
        browser.Send("Page.navigate", {"url": "file://" + os.path.abspath(REPORT)}, session=session)
        browser.WaitFor("Page.loadEventFired")
        result = browser.Send("Runtime.evaluate", {"expression": PROBE, "awaitPromise": True, "returnByValue": True},
                              session=session)
        if "exceptionDetails" in result:
            raise RuntimeError("the probe failed: " + json.dumps(result["exceptionDetails"])[:500])
        return json.loads(result["result"]["value"]), ConsoleErrors(browser.events)
    finally:
        browser.Close()


def ExpectedPlots(run):
    """Each plot's title start and the arrays it must have been given, from the JSON"""
    series = run.get("series")
    if not series or not series["frames"]:
        return []
    plots = []
    reads = series["read_back_frames"]
    for name, components in series["streams"].items():
        for c in "xyzw":
            figures = components[c]
            plots.append((name + "." + c + ":", [reads, figures["least"], figures["most"], figures["mean"]]))
        plots.append((name + ": non-finite", [reads] + [components[c]["non_finite"] for c in "xyzw"]))
    plots.append(("Spread of the positions", [reads] + [series["spread"][a] for a in "xyz"]))
    plots.append(("Share of the picture lit", [series["frames"], series["lit_share"]]))
    for kind in ("update", "draw"):
        minimal = dict(zip(series["minimal_frames"], series["minimal_" + kind + "_ms"]))
        plots.append((kind.capitalize() + " pass", [series["frames"], series[kind + "_ms"],
                                                    [minimal.get(f) for f in series["frames"]]]))
    for traced in series.get("traced", []):
        for name, components in traced["streams"].items():
            plots.append(("Particle %d: %s" % (traced["particle"], name),
                          [series["frames"]] + [components[c] for c in "xyzw"]))
    return plots


def FileLine(file_name, line):
    text = open(os.path.join(SET_DIR, file_name), "rb").read().decode("utf-8", "replace")
    text = text[1:] if text.startswith("\ufeff") else text
    lines = text.split("\n")
    return lines[line - 1].rstrip("\r") if line <= len(lines) else None


def Judge(page, errors, run):
    failures = ["console error: " + e for e in errors]
    if not page["drawn"]:
        failures.append("the page's script did not finish drawing")
    if page["embedded"] != run:
        failures.append("the JSON in the page is not the run's")
    for key in ("errors", "warnings", "frames_run", "frames_asked"):
        if page[key] != run[key]:
            failures.append("the verdict's %s is %r, the JSON's %r" % (key, page[key], run[key]))
    expected = ExpectedPlots(run)
    if len(page["plots"]) != len(expected):
        failures.append("%d plots, %d expected" % (len(page["plots"]), len(expected)))
    for plot, (title, data) in zip(page["plots"], expected):
        if not plot["title"].startswith(title):
            failures.append("plot '%s' where '%s' was expected" % (plot["title"], title))
        if plot["data"] != data:
            failures.append("plot '%s' was not given the JSON's numbers" % plot["title"])
        if plot["line_pixels"] == 0:
            failures.append("plot '%s' is blank: no pixel of its lines' colours" % plot["title"])
        # Its axis readable: figures that differ, each within the axis beside the ticks,
        # and a count's figures whole numbers
        labels = plot["y_labels"]
        if not labels or len(set(labels)) != len(labels):
            failures.append("plot '%s': its axis reads %s" % (plot["title"], " / ".join(labels) or "nothing"))
        for label, width in zip(labels, plot["y_label_px"]):
            if width + 15 > plot["y_axis_px"]:
                failures.append("plot '%s': its figure %r is %.0f px wide in an axis of %d px" %
                                (plot["title"], label, width, plot["y_axis_px"]))
        if "non-finite" in plot["title"] and not all(re.fullmatch(r"\d+(\.\d+)?[kMG]|\d+", l) for l in labels):
            failures.append("plot '%s': a count's axis reads %s" % (plot["title"], " / ".join(labels)))
    pictures = run.get("series", {}).get("pictures", {})
    frames = [pictures.get("first"), pictures.get("finding")]
    frames += [pictures.get("last")] if pictures.get("last") not in (None, 1) else []
    frames = [str(f) for f in frames if f is not None] + [str(f) for f in pictures.get("strip", [])]
    if [i["frame"] for i in page["images"]] != frames:
        failures.append("pictures of frames %s, expected %s" % ([i["frame"] for i in page["images"]], frames))
    for image in page["images"]:
        if not image["complete"] or image["width"] <= 0:
            failures.append("the picture of frame %s was not decoded" % image["frame"])
        elif image["lit_share"] is not None:
            # JPEG moves a few pixels across the level; a wrong or broken picture moves many
            expected = run["series"]["lit_share"][int(image["frame"]) - 1]
            print("open_report: frame %s: %.4f lit, %.4f in the JSON" % (image["frame"], image["lit_share"], expected))
            if (image["width"], image["height"]) != (1280, 720) or abs(image["lit_share"] - expected) > LIT_MARGIN:
                failures.append("the picture of frame %s is %dx%d with %.4f lit, the JSON's frame %.4f" %
                                (image["frame"], image["width"], image["height"], image["lit_share"], expected))
    if len(page["findings"]) != len(run["findings"]):
        failures.append("%d findings shown, %d in the JSON" % (len(page["findings"]), len(run["findings"])))
    for shown, finding in zip(page["findings"], run["findings"]):
        where = "%s:%s" % (finding["file"], finding["line"])
        if shown["file"] != finding["file"] or shown["line"] != str(finding["line"] or "") or \
                shown["column"] != str(finding["column"] or "") or finding["text"] not in shown["where"]:
            failures.append("finding %s is not shown as the JSON has it: %r" % (where, shown))
        name = finding["file"][len(run["dir"]) + 1:] if finding["file"].startswith(run["dir"]) else ""
        if finding["line"] is None or name not in SET_FILES:
            continue
        own = FileLine(name, finding["line"])
        if not shown["excerpt"] or shown["marked_line"] != str(finding["line"]) or \
                shown["marked_number"] != str(finding["line"]) or shown["marked_text"] != own:
            failures.append("finding %s: its line is not marked in its excerpt (%r; the file's line %r)" %
                            (where, shown, own))
        elif finding["column"] is not None and (shown["mark"] in (None, "") or
                                                len(shown["before_mark"]) != finding["column"] - 1):
            failures.append("finding %s: column %d is not marked (%r)" % (where, finding["column"], shown))
    return failures


def main():
    run = json.loads(open(RUN_JSON, "rb").read().decode("utf-8"))
    page, errors = OpenReport()
    failures = Judge(page, errors, run)
    for failure in failures:
        print("open_report: " + failure)
    print("open_report: %d plots, %d pictures, %d findings held against the JSON" %
          (len(page["plots"]), len(page["images"]), len(page["findings"])))
    sys.exit(1 if failures else 0)


main()
