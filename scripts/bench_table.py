"""Prints the figures of Google Benchmark JSON files as one table: each figure beside its peer
from the same run, and their ratio, then the figures that have no peer."""
import json
import sys

# (figure, ours, peer): a benchmark name (or its start up to a "/") for its time, or
# "name#counter" for a counter.
PAIRS = [
    ("1080p screenshot PNG encode, level 7, Sub (ours / libpng)", "BM_PngEncodeOurs", "BM_PngEncodeLibpng"),
    ("  its bytes (blocks side by side / one zlib stream)", "BM_PngEncodeOurs#bytes",
     "BM_PngEncodeOurs#single_stream_bytes"),
    ("1080p screenshot PNG decode (ours / libpng)", "BM_PngDecodeOurs", "BM_PngDecodeLibpng"),
    ("Hot key, window in alpha channel mode to PNG, delay 0 (ours / scrot)", "BM_HotKeyToStoredPng/delay:0",
     "BM_ScrotPng"),
    ("Hot key, window in alpha channel mode to PNG, default delay (ours / scrot)",
     "BM_HotKeyToStoredPng/delay:-1", "BM_ScrotPng"),
    ("Hot key, desktop to BMP, delay 0 (ours / scrot)", "BM_HotKeyToStoredBmp/delay:0", "BM_ScrotPng"),
    ("Hot key, desktop to BMP, default delay (ours / scrot)", "BM_HotKeyToStoredBmp/delay:-1", "BM_ScrotPng"),
    ("Desktop grab to stored PNG, in process (ours / scrot)", "BM_DesktopToStoredPng", "BM_ScrotPng"),
    ("Desktop grab to stored PNG, in process (ours / import)", "BM_DesktopToStoredPng", "BM_ImportRootPng"),
    ("Desktop grab to stored BMP, in process (ours / scrot)", "BM_DesktopToStoredBmp", "BM_ScrotPng"),
    ("100-page PDF report (ours / QPdfWriter lossless)", "BM_HundredPageScreenshotReport",
     "BM_HundredPageScreenshotQPdfWriterLossless"),
    ("  its file in MB (ours / QPdfWriter lossless)", "BM_HundredPageScreenshotReport#file_MB",
     "BM_HundredPageScreenshotQPdfWriterLossless#file_MB"),
    ("100-page PDF report (ours / QPdfWriter with its JPEG pictures)", "BM_HundredPageScreenshotReport",
     "BM_HundredPageScreenshotQPdfWriterJpeg"),
    ("  its file in MB (ours / QPdfWriter with its JPEG pictures)", "BM_HundredPageScreenshotReport#file_MB",
     "BM_HundredPageScreenshotQPdfWriterJpeg#file_MB"),
    ("200 1080p captures exported to PNG, level 9 (ours / mogrify -quality 95)", "BM_ExportPngOurs",
     "BM_ExportPngMogrify"),
    ("  their files in MB (ours / mogrify)", "BM_ExportPngOurs#file_MB", "BM_ExportPngMogrify#file_MB"),
    ("  cores kept busy (ours / mogrify)", "BM_ExportPngOurs#cores", "BM_ExportPngMogrify#cores"),
    ("100 1080p captures into one PDF (ours / img2pdf)", "BM_ExportPdfOurs", "BM_ExportPdfImg2pdf"),
    ("  its file in MB (ours / img2pdf)", "BM_ExportPdfOurs#file_MB", "BM_ExportPdfImg2pdf#file_MB"),
    ("  cores kept busy (ours / img2pdf)", "BM_ExportPdfOurs#cores", "BM_ExportPdfImg2pdf#cores"),
    ("Strip page after 49,000 deleted captures (ours / page at the first capture)",
     "BM_StripPageAfterDeletedCaptures", "BM_StripPageAtFirstCapture"),
    ("Screen grab 1920x1080 (MIT-SHM / plain GetImage)", "BM_Grab1920x1080/shm:1", "BM_Grab1920x1080/shm:0"),
]

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(paths):
    runs = []
    for path in paths:
        with open(path) as f:
            runs += [b for b in json.load(f).get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"]
    return runs


def find(runs, name):
    for run in runs:
        if run["name"] == name or run["name"].startswith(name + "/"):
            return run
    return None


def figure(runs, key):
    """(value, text) of a benchmark time in ms or of a counter; value None when missing."""
    name, _, counter = key.partition("#")
    if counter:
        run = find(runs, name)
        value = run.get(counter) if run and not run.get("error_occurred") else None
        return value, "-" if value is None else f"{value:,.0f}" if value >= 1000 else f"{value:.3g}"
    run = find(runs, key)
    if run is None:
        return None, "missing"
    if run.get("error_occurred"):
        return None, "skipped: " + run.get("error_message", "")
    ms = run["real_time"] * TO_MS[run.get("time_unit", "ns")]
    return ms, f"{ms:.3f} ms" if ms < 1 else f"{ms:.1f} ms"


def main():
    runs = load(sys.argv[1:])
    rows = [("figure", "ours", "peer", "ratio")]
    used = set()
    for title, ours, peer in PAIRS:
        a, a_text = figure(runs, ours)
        b, b_text = figure(runs, peer)
        ratio = f"{a / b:.2f}" if a is not None and b else "-"
        rows.append((title, a_text, b_text, ratio))
        used.update(key.partition("#")[0] for key in (ours, peer))
    rows.append(("", "", "", ""))
    rows.append(("without a peer", "time", "", ""))
    for run in runs:
        if any(run["name"] == u or run["name"].startswith(u + "/") for u in used):
            continue
        value, text = figure(runs, run["name"])
        rows.append(("  " + run["name"], text, "", ""))
    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    for row in rows:
        print(" | ".join(cell.ljust(widths[i]) if i == 0 else cell.rjust(widths[i]) for i, cell in enumerate(row)))


if __name__ == "__main__":
    main()
