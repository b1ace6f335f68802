"""Prints the figures of Google Benchmark JSON files as one table: each figure beside its peer
from the same run, and their ratio, then the figures that have no peer."""
import json
import sys

# (figure, ours, peer): a benchmark name (or its start up to a "/") for its time, or
# "name#counter" for a counter.
PAIRS = [
    ("Drawn 1080p screenshot PNG encode from memory, level 7, Sub (ours on all cores / libpng on one)",
     "BM_PngEncodeOurs", "BM_PngEncodeLibpng"),
    ("  its bytes (ours / libpng's own file)", "BM_PngEncodeOurs#bytes", "BM_PngEncodeLibpng#bytes"),
    ("Grabbed 1080p screen PNG encode from memory, level 7, Sub (ours on all cores / libpng on one)",
     "BM_PngEncodeOursGrab", "BM_PngEncodeLibpngGrab"),
    ("  its bytes (ours / libpng's own file)", "BM_PngEncodeOursGrab#bytes", "BM_PngEncodeLibpngGrab#bytes"),
    ("Drawn 1080p screenshot PNG decode of libpng's file from memory (ours / libpng)", "BM_PngDecodeOurs",
     "BM_PngDecodeLibpng"),
    ("Grabbed 1080p screen PNG decode of libpng's file from memory (ours / libpng)", "BM_PngDecodeOursGrab",
     "BM_PngDecodeLibpngGrab"),
    ("Hot key to a window in alpha channel mode stored as PNG level 7, fsynced, delay 0 "
     "(ours / scrot: desktop PNG at its default quality 75, fsynced; interleaved, 12 runs each)",
     "BM_HotKeyToStoredPng/delay:0", "BM_HotKeyToStoredPng/delay:0#peer_ms"),
    ("Hot key to the same, default delay of 200 ms (ours, delay included / scrot without one; interleaved)",
     "BM_HotKeyToStoredPng/delay:-1", "BM_HotKeyToStoredPng/delay:-1#peer_ms"),
    ("Hot key to the desktop stored as BMP (uncompressed), fsynced, delay 0 "
     "(ours / scrot: PNG at quality 75, fsynced; interleaved, 12 runs each)",
     "BM_HotKeyToStoredBmp/delay:0", "BM_HotKeyToStoredBmp/delay:0#peer_ms"),
    ("Hot key to the same, default delay of 200 ms (ours, delay included / scrot without one; interleaved)",
     "BM_HotKeyToStoredBmp/delay:-1", "BM_HotKeyToStoredBmp/delay:-1#peer_ms"),
    ("Desktop grab to stored PNG, both as processes (scrot / import -window root)", "BM_ScrotPng",
     "BM_ImportRootPng"),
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
    ("Catalog archive of three 8000x6000 captures, deflated at level 6 (ours / zip -6)", "BM_ArchivePackOurs",
     "BM_ArchivePackZip"),
    ("  its speed in MB/s (ours / zip -6)", "BM_ArchivePackOurs#MB_per_s", "BM_ArchivePackZip#MB_per_s"),
    ("  its file in MB (ours / zip -6)", "BM_ArchivePackOurs#archive_MB", "BM_ArchivePackZip#archive_MB"),
    ("PDF export of 8000x6000 captures, peak memory in MB, each in a process of its own (40 pages / 4 pages)",
     "BM_PdfExportPeakMemory/pages:40#peak_MB", "BM_PdfExportPeakMemory/pages:4#peak_MB"),
    ("  its time (40 pages / 4 pages)", "BM_PdfExportPeakMemory/pages:40", "BM_PdfExportPeakMemory/pages:4"),
    ("Strip page after 49,000 deleted captures (ours / page at the first capture)",
     "BM_StripPageAfterDeletedCaptures", "BM_StripPageAtFirstCapture"),
    ("Screen grab 1920x1080 (MIT-SHM / plain GetImage)", "BM_Grab1920x1080/shm:1", "BM_Grab1920x1080/shm:0"),
]

# Figures without a peer that the table shows in a group of their own, by the start of their name.
GROUPS = [
    ("Catalog open and start-up, up to 100,000 captures (the start-up folder scan included)",
     ("BM_OpenCatalog", "BM_StartToShownWindow", "BM_StartupLeftoverScan", "BM_RefreshCatalogView")),
    ("Web capture (the 15,000 px page among them)", ("BM_WholePageCapture",)),
    ("Annulla to the end of the job, pressed ms into it (effect batch over two 8000x6000 captures), "
     "and the exit answered yes ms into an archive of 192 MB to the main window's close",
     ("BM_AnnullaEffectBatch", "BM_ExitDuringArchive")),
    ("Annulla during the second of three 8000x6000 captures to the end of the job (PDF export, PNG export, archive)",
     ("BM_AnnullaToEnd",)),
]

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(paths):
    """The runs of the files, each with the load average it met: its own "load" counter, or
    the one its program noted when it started."""
    runs = []
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        started = (data.get("context", {}).get("load_avg") or [None])[0]
        for run in data.get("benchmarks", []):
            if run.get("run_type", "iteration") != "iteration":
                continue
            run["_load"] = run.get("load", started)
            runs.append(run)
    return runs


def load_text(run):
    return "-" if run is None or run.get("_load") is None else f"{run['_load']:.1f}"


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
        if value is not None and counter.endswith("_ms"):
            return value, f"{value:.1f} ms"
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
    rows = [("figure", "ours", "peer", "ratio", "load")]
    used = set()
    for title, ours, peer in PAIRS:
        a, a_text = figure(runs, ours)
        b, b_text = figure(runs, peer)
        ratio = f"{a / b:.2f}" if a is not None and b else "-"
        rows.append((title, a_text, b_text, ratio, load_text(find(runs, ours.partition("#")[0]))))
        used.update(key.partition("#")[0] for key in (ours, peer))

    def is_used(run):
        return any(run["name"] == u or run["name"].startswith(u + "/") for u in used)

    for title, starts in GROUPS:
        rows.append(("", "", "", "", ""))
        rows.append((title, "time", "", "", ""))
        for run in runs:
            if not is_used(run) and run["name"].startswith(starts):
                rows.append(("  " + run["name"], figure(runs, run["name"])[1], "", "", load_text(run)))
                used.add(run["name"])
    rows.append(("", "", "", "", ""))
    rows.append(("without a peer", "time", "", "", ""))
    for run in runs:
        if is_used(run):
            continue
        value, text = figure(runs, run["name"])
        rows.append(("  " + run["name"], text, "", "", load_text(run)))
    widths = [max(len(row[i]) for row in rows) for i in range(5)]
    for row in rows:
        print(" | ".join(cell.ljust(widths[i]) if i == 0 else cell.rjust(widths[i]) for i, cell in enumerate(row)))


if __name__ == "__main__":
    main()
