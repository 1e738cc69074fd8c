#!/usr/bin/env python3
"""Prints the table of `make bench`: every figure with its noise, beside its reference
and its goal. Usage: report.py OUTDIR (the JSON files of the benchmark programs and
idle.txt from idle_cpu.sh)."""
import json
import os
import statistics
import sys

out_dir = sys.argv[1]
runs = {}  # run name -> {"median": entry, "cv": entry}
for name in sorted(os.listdir(out_dir)):
    if name.endswith(".json"):
        with open(os.path.join(out_dir, name)) as f:
            for entry in json.load(f).get("benchmarks", []):
                if entry.get("run_type") == "aggregate":
                    runs.setdefault(entry["run_name"], {})[entry["aggregate_name"]] = entry

rows = []  # (figure, value, noise, reference, goal, verdict)

def find(prefix):
    for run_name, aggregates in runs.items():
        if run_name.startswith(prefix) and "median" in aggregates:
            return aggregates
    return None

def noise(aggregates, field="real_time"):
    cv = aggregates.get("cv", {}).get(field)
    return "n/a" if cv is None or cv != cv else "%.1f%%" % (100 * cv)

def ms(aggregates):
    entry = aggregates["median"]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry["real_time"] * scale

def mbs(aggregates):
    return aggregates["median"]["bytes_per_second"] / 1e6

def verdict(ok):
    return "met" if ok else "MISSED"

def missing(figure):
    rows.append((figure, "not measured", "", "", "", ""))

# 1. Console throughput: one interleaved run per input (bench_console), each repetition
# giving every contender's MB/s and the ratio of every pair; medians with min-max.
def ratio(aggregates, name):
    return tuple(aggregates[stat][name] for stat in ("median", "min", "max"))

def spread(r, percent=False):
    if percent:
        return "%.0f%% (%.0f-%.0f)" % tuple(100 * v for v in r)
    return "x%.2f (%.2f-%.2f)" % r

console_inputs = sorted({r.split("/min_time:")[0] for r in runs
                         if r.startswith("console/") and "median" in runs[r]})
contenders = ("driver", "driver_alone", "libvterm", "minimal", "plain_loop", "plain_rules")
for item in console_inputs:
    aggregates = find(item + "/")
    if not (aggregates and "min" in aggregates and "max" in aggregates):
        missing(item)
        continue
    name = item[len("console/"):]
    median = aggregates["median"]
    to_vterm = ratio(aggregates, "driver_over_libvterm")
    to_minimal = ratio(aggregates, "driver_over_minimal")
    to_loop = ratio(aggregates, "driver_over_plain_loop")
    goals, ok = ["%s minimal (>=1)" % spread(to_minimal)], to_minimal[0] >= 1
    if not name.startswith("corpus/"):
        goals.insert(0, "%s libvterm (>=6)" % spread(to_vterm))
        ok = ok and to_vterm[0] >= 6
    if name.startswith("art_stream"):
        goals.append("%s loop (>=40%%)" % spread(to_loop, True))
        ok = ok and to_loop[0] >= 0.4
    rows.append(("console MB/s, " + name, "%.0f" % median["driver_MBps"],
                 noise(aggregates, "driver_MBps"),
                 "libvterm %.0f, minimal %.0f, loop %.0f, plain rules %s" % (
                     median["libvterm_MBps"], median["minimal_MBps"], median["plain_loop_MBps"],
                     "%.0f" % median["plain_rules_MBps"] if "plain_rules_MBps" in median
                     else "-"),
                 ", ".join(goals), verdict(ok)))
    if name.startswith("glyph_lines") or name.startswith("art_stream"):
        cost = ratio(aggregates, "driver_over_driver_alone")
        goal = name.startswith("glyph_lines")
        rows.append(("  standard output over the driver alone", spread(cost), "",
                     "driver alone %.0f" % median["driver_alone_MBps"],
                     ">= 0.97 (DOS's part costs nothing measurable)" if goal else "",
                     verdict(cost[0] >= 0.97) if goal else ""))
        # Every pair, for the record.
        for a in range(len(contenders)):
            for b in range(a + 1, len(contenders)):
                key = "%s_over_%s" % (contenders[a], contenders[b])
                if key in median:
                    rows.append(("    %s / %s" % (contenders[a], contenders[b]),
                                 spread(ratio(aggregates, key)), "", "", "", ""))

# 2. Frame writer: the full frame against its loose lower bound (computed in the same run),
# the steps of the program's 64-step fade (median and worst), the news line step.
for mode in ("24bit", "256", "16"):
    aggregates = find("frame/full/%s" % mode)
    if not aggregates:
        missing("frame full " + mode)
        continue
    entry = aggregates["median"]
    goal = mode == "24bit"
    rows.append(("frame full %s: bytes, time" % mode,
                 "%.0f B, %.1f us" % (entry["bytes"], 1000 * ms(aggregates)), noise(aggregates),
                 "bound %.0f B" % entry["bound"],
                 "x%.2f bound (<= 1.4)" % entry["vs_bound"] if goal else "x%.2f bound" % entry["vs_bound"],
                 verdict(entry["vs_bound"] <= 1.4) if goal else ""))
for mode in ("24bit", "256", "16"):
    aggregates = find("frame/fade_64_steps/%s" % mode)
    if not aggregates:
        missing("frame fade 64 steps " + mode)
        continue
    entry = aggregates["median"]
    goal = mode == "24bit"
    rows.append(("frame fade, %d steps %s: median, worst, time a step" % (entry["steps"], mode),
                 "%.0f B, %.0f B, %.1f us" % (entry["bytes"], entry["worst_bytes"],
                                             1e6 * entry["per_step_us"]),
                 noise(aggregates), "", "worst <= 10000 B" if goal else "",
                 verdict(entry["worst_bytes"] <= 10000) if goal else ""))
for mode in ("24bit", "256", "16"):
    aggregates = find("frame/scroller_step/%s" % mode)
    if not aggregates:
        missing("frame scroller step " + mode)
        continue
    size = aggregates["median"]["bytes"]
    rows.append(("frame scroller step %s: bytes, time" % mode,
                 "%.0f B, %.1f us" % (size, 1000 * ms(aggregates)), noise(aggregates), "",
                 "<= 150 B", verdict(size <= 150)))

# 2b. Pixel display encoders (bytes of one step; no goals yet).
for kind in ("full", "news_step", "fade_step"):
    for protocol in ("kitty_zlib", "kitty_raw", "sixel"):
        for scale in (1, 2):
            aggregates = find("pixels/%s/%s/scale%d" % (kind, protocol, scale))
            if not aggregates:
                missing("pixels %s %s scale %d" % (kind, protocol, scale))
                continue
            rows.append(("pixels %s %s x%d: bytes, time" % (kind.replace("_", " "), protocol, scale),
                         "%.0f B, %.2f ms" % (aggregates["median"]["bytes"], ms(aggregates)),
                         noise(aggregates), "", "", ""))

# 2c. Kitty's compression alone: its stream against libdeflate on the same bytes, in turns.
for kind in ("news_step", "full"):
    for scale in (1, 2):
        aggregates = find("pixels/deflate/%s/scale%d" % (kind, scale))
        if not aggregates:
            missing("kitty deflate %s scale %d" % (kind, scale))
            continue
        m = aggregates["median"]
        rows.append(("kitty deflate alone, %s x%d: stream us, bytes" % (kind.replace("_", " "), scale),
                     "%.1f us, %.0f B" % (m["stream_us"], m["stream_bytes"]), noise(aggregates),
                     "libdeflate 1: %.1f us, %.0f B; 2: %.1f us, %.0f B" % (
                         m["libdeflate1_us"], m["libdeflate1_bytes"], m["libdeflate2_us"],
                         m["libdeflate2_bytes"]),
                     "fastest library x%.2f of the stream (%.2f..%.2f)" % (
                         m["fastest_library_vs_stream"],
                         aggregates["min"]["fastest_library_vs_stream"],
                         aggregates["max"]["fastest_library_vs_stream"]), ""))

# 2d. PNG bytes per pixel against ansilove (png_size.py), over the corpus.
png_sizes = {}
png_size_file = os.path.join(out_dir, "png_size.txt")
if os.path.exists(png_size_file):
    with open(png_size_file) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[0].startswith("png_size/"):
                png_sizes[parts[0][9:]] = [float(v) for v in parts[1:3]]
for set_name in ("corpus", "demo"):
    files = [v[0] / v[1] for k, v in png_sizes.items()
             if k.startswith(set_name + "/") and not k.endswith("/aggregate")]
    total = png_sizes.get(set_name + "/aggregate")
    if not files or not total:
        missing("PNG bytes per pixel, " + set_name)
        continue
    ratio_all = total[0] / total[1]
    rows.append(("PNG bytes per pixel, --whole, %s (%d files)" % (set_name, len(files)),
                 "%.5f B" % total[0], "files x%.2f..%.2f" % (min(files), max(files)),
                 "ansilove -b 9: %.5f B" % total[1],
                 "x%.2f of ansilove%s" % (ratio_all, " (<= 1)" if set_name == "corpus" else ""),
                 verdict(ratio_all <= 1) if set_name == "corpus" else ""))

# 2f. Converting 1 MiB of binary text and of XBin (as the made pack does, bench_art_decode)
# against the console drawing the stream of the same cells, which --show of an ANSI file
# of those cells costs.
for kind, label in (("bin", "binary text"), ("xbin_raw", "XBin, raw"),
                    ("xbin_compressed", "XBin, compressed")):
    convert, draw = find("Convert/" + kind), find("DrawStream/" + kind)
    if not convert or not draw:
        missing("converting 1 MiB of " + label)
        continue
    factor = ms(convert) / ms(draw)
    rows.append(("converting 1 MiB of " + label, "%.2f ms" % ms(convert), noise(convert),
                 "the console drawing it: %.2f ms" % ms(draw), "x%.2f (<= 2)" % factor,
                 verdict(factor <= 2)))

# 2e. --png time against ansilove (png_time.py), file by file over the corpus.
png_times = {}
png_time_file = os.path.join(out_dir, "png_time.txt")
if os.path.exists(png_time_file):
    with open(png_time_file) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[0].startswith("png_time/"):
                png_times[parts[0][9:]] = [float(v) for v in parts[1:3]]
file_times = {k: v for k, v in png_times.items() if k != "aggregate"}
if file_times:
    ratios = [v[0] / v[1] for v in file_times.values()]
    rows.append(("--png --whole time, corpus (%d files)" % len(file_times),
                 "median %.1f ms" % statistics.median(v[0] for v in file_times.values()),
                 "files x%.2f..%.2f" % (min(ratios), max(ratios)),
                 "ansilove -b 9: median %.1f ms" % statistics.median(
                     v[1] for v in file_times.values()),
                 "worst x%.2f of ansilove (<= 1)" % max(ratios), verdict(max(ratios) <= 1)))
else:
    missing("--png time against ansilove")

# 2f. --thumbnail 256 (thumbnail_time.py): the corpus's largest file, a 1 GiB sparse file.
thumbnail_file = os.path.join(out_dir, "thumbnail_time.txt")
if os.path.exists(thumbnail_file):
    with open(thumbnail_file) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 5 or not parts[0].startswith("thumbnail_time/"):
                continue
            thumb, show, low, high = (float(v) for v in parts[1:])
            rows.append(("--thumbnail 256, " + parts[0][15:], "%.1f ms" % thumb,
                         "%.1f..%.1f" % (low, high), "--show of it: %.1f ms" % show,
                         "<= 200 ms", verdict(thumb <= 200)))
else:
    missing("--thumbnail time")

# 3. File list, info lookup, transcoding.
for prefix, label, goal_ms in (("file_list/build_list_100000", "BuildList, 100,000 files", 1000),
                               ("file_list/scroll_step_at_end_100000",
                                "scroll step at the end, 100,000 files", 20),
                               ("file_list/load_window_at_end_100000",
                                "LoadWindow at the end, 100,000 files", None),
                               ("info/lookup_10000_records", "LookupInfo, 10,000 records", 5)):
    aggregates = find(prefix)
    if not aggregates:
        missing(label)
        continue
    value = ms(aggregates)
    extra = ""
    if "rss_growth_KiB" in aggregates["median"]:
        extra = ", memory growth %d KiB" % aggregates["median"]["rss_growth_KiB"]
    rows.append((label, "%.2f ms%s" % (value, extra), noise(aggregates), "",
                 "< %d ms" % goal_ms if goal_ms else "",
                 verdict(value < goal_ms) if goal_ms else ""))

decrypt, cp = find("transcode/decrypt_256MiB"), find("transcode/cp_256MiB")
if decrypt and cp:
    d, c = mbs(decrypt), mbs(cp)
    growth = decrypt["median"].get("peak_growth_KiB", -1)
    rows.append(("transcoding 256 MiB MB/s (peak growth KiB)", "%.0f (%d)" % (d, growth),
                 noise(decrypt), "cp %.0f (%s)" % (c, noise(cp)),
                 "%.2f of cp (>= 0.5), constant memory" % (d / c),
                 verdict(d >= 0.5 * c and 0 <= growth < 1024)))
    for part in ("block_copy_only", "translate_only"):
        aggregates = find("transcode/%s_256MiB" % part)
        if aggregates:
            rows.append(("  of which " + part.replace("_", " "), "%.0f ms" % ms(aggregates),
                         noise(aggregates), "decrypt %.0f ms, cp %.0f ms" % (ms(decrypt), ms(cp)),
                         "", ""))
else:
    missing("transcoding 256 MiB")

# 4. Headless session: time per key without start-up (a session of no keys in the same
# repetition), peak memory beyond the script (a session of as many snaps in the same
# repetition).
sessions = {}
for run_name, aggregates in runs.items():
    if run_name.startswith("session/keys/") and "median" in aggregates:
        sessions[int(run_name.split("/")[2])] = aggregates
for keys, aggregates in sorted(sessions.items()):
    entry = aggregates["median"]
    rows.append(("headless session, %d keys: per key, peak memory" % entry["keys"],
                 "%.1f us, %d KiB" % (entry["per_key_us"], entry["maxrss_KiB"]),
                 noise(aggregates), "start-up %.1f ms, script alone %d KiB" % (
                     entry["start_up_ms"], entry["script_only_maxrss_KiB"]), "", ""))
if 1000 in sessions and 10000 in sessions:
    small = sessions[1000]["median"]["beyond_script_KiB"]
    large = sessions[10000]["median"]["beyond_script_KiB"]
    rows.append(("peak memory beyond the script, 10,000 keys against 1,000",
                 "%+d KiB" % (large - small), "", "%d KiB, %d KiB" % (small, large),
                 "flat (< 512 KiB more)", verdict(large - small < 512)))
elif not sessions:
    missing("headless session")

# 4b. What a user waits for, each against --show of the same file in the same repetition.
for name, label, goal in (("views/display_16MiB", "display by Enter, 16 MiB, FAST", 1.2),
                          ("views/png", "--png of a picture (demo pack)", 1.3)):
    aggregates = find(name)
    if not aggregates:
        missing(label)
        continue
    entry = aggregates["median"]
    case = "display_ms" if "display_ms" in entry else "png_ms"
    low = aggregates.get("min", {}).get("ratio", float("nan"))
    high = aggregates.get("max", {}).get("ratio", float("nan"))
    worst = entry.get("worst_ratio")
    rows.append((label + ": CPU ms", "%.1f ms" % entry[case], noise(aggregates),
                 "--show %.1f ms" % entry["show_ms"],
                 "x%.2f (%.2f..%.2f) of --show (<= %.1f)%s" % (
                     entry["ratio"], low, high, goal,
                     "" if worst is None else "; worst file x%.2f (%.2f..%.2f)" % (
                         worst, aggregates["min"]["worst_ratio"], aggregates["max"]["worst_ratio"])),
                 verdict((worst if worst is not None else entry["ratio"]) <= goal)))

# 4c. A whole piece as one picture: wall time against 1 s, and 0.5 s beyond it.
aggregates = find("views/whole_3000_rows")
if not aggregates:
    missing("--whole picture, 3,000 rows")
else:
    entry = aggregates["median"]
    rows.append(("--whole picture, 3,000 rows: wall ms, CPU ms",
                 "%.0f ms, %.0f ms" % (entry["wall_ms"], entry["whole_ms"]), noise(aggregates),
                 "--show %.1f ms" % entry["show_ms"],
                 "< 1000 ms; x%.2f of 500 ms" % entry["vs_goal"],
                 verdict(entry["wall_ms"] < 1000)))

# 5. Idle CPU.
idle_goals = {"news_scrolling": 1.0, "end_prompt": 0.1, "empty_news": 5.0, "look_back": 0.1,
              "sixel_news_scale2": 1.0, "kitty_news_scale2": 1.0}
samples = {}
idle_file = os.path.join(out_dir, "idle.txt")
if os.path.exists(idle_file):
    with open(idle_file) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[0].startswith("idle/"):
                samples.setdefault(parts[0][5:], []).append((float(parts[1]), float(parts[2])))
for case, goal in idle_goals.items():
    if case not in samples:
        missing("idle CPU, " + case)
        continue
    cpu = [s[0] for s in samples[case]]
    ticks = [s[1] for s in samples[case]]
    spread = "%.3f..%.3f" % (min(cpu), max(cpu))
    rows.append(("idle CPU %% of a core, %s (%d runs)" % (case.replace("_", " "), len(cpu)),
                 "%.3f%%" % statistics.median(cpu), spread,
                 "utime+stime %.2f%%" % statistics.median(ticks), "< %g%%" % goal,
                 verdict(statistics.median(cpu) < goal)))

# 5b. The window host's idle CPU with the news scrolling, against an SDL program that updates
# only the news line's band at the same rate, interleaved rounds on Xvfb.
window = {}
window_file = os.path.join(out_dir, "window_idle.txt")
if os.path.exists(window_file):
    with open(window_file) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[0].startswith("window_idle/"):
                window.setdefault(parts[0][12:], []).append(float(parts[1]))
if "zarneview" in window and "band" in window:
    host, band = window["zarneview"], window["band"]
    ratios = [a / b for a, b in zip(host, band) if b > 0]
    ratio = statistics.median(host) / statistics.median(band)
    rows.append(("window idle CPU %% of a core, news scrolling (%d rounds)" % len(host),
                 "%.2f%%" % statistics.median(host), "%.2f..%.2f" % (min(host), max(host)),
                 "band program %.2f%%" % statistics.median(band),
                 "x%.2f (rounds %.2f..%.2f) of band (<= 1.2)" % (ratio, min(ratios), max(ratios)),
                 verdict(ratio <= 1.2)))
elif os.path.exists(window_file):
    missing("window idle CPU")

# 6. Start-up against an empty C++ program, interleaved runs.
startup = {}
startup_file = os.path.join(out_dir, "startup.txt")
if os.path.exists(startup_file):
    with open(startup_file) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and parts[0].startswith("startup/"):
                startup.setdefault(parts[0][8:], []).append(float(parts[1]))
def interleaved_ratios(cases, name, anchor):
    """The ratio of each run of `name` to the run of `anchor` beside it: median, min, max."""
    ratios = sorted(a / b for a, b in zip(cases[name], cases[anchor]) if b > 0)
    return statistics.median(ratios), ratios[0], ratios[-1]

if "empty" in startup:
    empty_ms = statistics.median(startup["empty"])
    for case, what in (("demo", "on the demo pack"),
                       ("demo_tmpfs", "on the demo pack, the layer on a tmpfs"),
                       ("zarneview", "in a pack that stops at once")):
        if case not in startup:
            continue
        viewer_ms = statistics.median(startup[case])
        r = interleaved_ratios(startup, case, "empty")
        rows.append(("start-up, --headless --keys esc %s (%d runs)" % (what, len(startup[case])),
                     "%.2f ms" % viewer_ms, "%.2f..%.2f" % (min(startup[case]), max(startup[case])),
                     "empty program %.2f ms" % empty_ms, spread(r) + " (< 1.5)",
                     verdict(r[0] < 1.5)))
else:
    missing("start-up")

made_pack = {}
made_pack_file = os.path.join(out_dir, "made_pack.txt")
if os.path.exists(made_pack_file):
    with open(made_pack_file) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and parts[0].startswith("madepack/"):
                made_pack.setdefault(parts[0][9:], []).append(float(parts[1]))
if "built" in made_pack:
    built_ms = statistics.median(made_pack["built"])
    for case in ("directory", "zip"):
        if case not in made_pack:
            continue
        case_ms = statistics.median(made_pack[case])
        r = interleaved_ratios(made_pack, case, "built")
        rows.append(("made pack start, 1,000 files with SAUCE, from a %s (%d runs)"
                     % (case, len(made_pack[case])),
                     "%.2f ms" % case_ms, "%.2f..%.2f" % (min(made_pack[case]), max(made_pack[case])),
                     "built pack %.2f ms" % built_ms, spread(r) + " (< 1.5)", verdict(r[0] < 1.5)))
else:
    missing("made pack start")

# A pack of many files, directory against ZIP, end to end; and its memory per file.
large = {}
large_file = os.path.join(out_dir, "large_pack.txt")
if os.path.exists(large_file):
    with open(large_file) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and parts[0].startswith("largepack/"):
                large.setdefault(parts[0][10:], []).append(float(parts[1]))
for step, what in (("first_screen", "to the first screen"), ("piece", "to a piece shown by Enter")):
    zip_case, dir_case = "zip/" + step, "directory/" + step
    if zip_case in large and dir_case in large:
        r = interleaved_ratios(large, zip_case, dir_case)
        rows.append(("large pack from a ZIP, %s (%d runs)" % (what, len(large[zip_case])),
                     "%.1f ms" % statistics.median(large[zip_case]),
                     "%.1f..%.1f" % (min(large[zip_case]), max(large[zip_case])),
                     "directory %.1f ms" % statistics.median(large[dir_case]),
                     spread(r) + " (< 1.5)", verdict(r[0] < 1.5)))
    elif os.path.exists(large_file):
        missing("large pack " + what)
for kind in ("directory", "zip"):
    base = large.get("memory/%s/0" % kind)
    for key in sorted(k for k in large if k.startswith("memory/%s/" % kind) and not k.endswith("/0")):
        files = int(key.rsplit("/", 1)[1])
        per_file = sorted((p - statistics.median(base)) * 1024 / files for p in large[key])
        rows.append(("memory above the base, %s files in a %s" % ("{:,}".format(files), kind),
                     "%.0f B a file" % statistics.median(per_file),
                     "%.0f..%.0f" % (per_file[0], per_file[-1]),
                     "base %d KiB, peak %d KiB" % (statistics.median(base), statistics.median(large[key])),
                     "<= 150 B", verdict(statistics.median(per_file) <= 150)))

widths = [max(len(str(row[i])) for row in rows + [("figure", "median", "noise", "reference",
                                                   "goal", "")]) for i in range(6)]
header = ("figure", "median", "noise", "reference", "goal", "")
for row in [header] + rows:
    print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
print("\n%d cores; noise is the coefficient of variation over the repetitions (idle CPU: the"
      " range of the runs)." % os.cpu_count())
