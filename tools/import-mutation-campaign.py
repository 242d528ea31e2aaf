#!/usr/bin/env python3
"""Mutation campaign against the mesh import of orn-convert.

Makes good files of each format (STL ascii and binary, OBJ with its MTL, PLY
ascii and binary, FBX: a small sphere exported by `assimp export` from the
assimp-utils package; VRML: the real-world corpus and the test fixtures),
mutates copies of them with a fixed seed (a few bytes changed, a piece cut
out, bytes inserted, the file cut short) and runs orn-convert on each mutant.

Every mutant must give exit 0 (converted) or exit 1 with exactly one line on
stderr (refused). Anything else is a fault: a signal (crash), no end within
--hang seconds (hang), another exit status or more lines.

  tools/import-mutation-campaign.py --convert build/convert/orn-convert
  tools/import-mutation-campaign.py --per-format 20 --formats ply,vrml

Prints one line per format and the faulty mutants, which stay in --keep (a
directory) when given. Exits 1 if there was any fault.
"""
import argparse
import glob
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def sphere_obj(segments=12, bands=8):
    """A UV sphere as OBJ text with two materials (upper and lower half)."""
    verts = [(0.0, 0.0, 1.0)]
    for b in range(1, bands):
        t = math.pi * b / bands
        for s in range(segments):
            p = 2 * math.pi * s / segments
            verts.append((math.sin(t) * math.cos(p), math.sin(t) * math.sin(p), math.cos(t)))
    verts.append((0.0, 0.0, -1.0))
    south = len(verts)  # 1-based index of the south pole

    def ring(b, s):
        return 2 + (b - 1) * segments + (s % segments)

    lines = ["mtllib sphere.mtl"] + ["v %.6f %.6f %.6f" % v for v in verts]
    for half in ("upper", "lower"):
        lines.append("usemtl " + half)
        for s in range(segments):
            if half == "upper":
                lines.append("f 1 %d %d" % (ring(1, s), ring(1, s + 1)))
                rows = range(1, bands // 2)
            else:
                rows = range(bands // 2, bands - 1)
            for b in rows:
                lines.append("f %d %d %d %d" % (ring(b, s), ring(b + 1, s), ring(b + 1, s + 1), ring(b, s + 1)))
            if half == "lower":
                lines.append("f %d %d %d" % (ring(bands - 1, s), south, ring(bands - 1, s + 1)))
    return "\n".join(lines) + "\n"


MTL = "newmtl upper\nKd 0.9 0.3 0.3\nnewmtl lower\nKd 0.2 0.4 0.9\n"


def make_seeds(work):
    """The good files, by format."""
    seeds = {}
    obj = os.path.join(work, "sphere.obj")
    with open(obj, "w") as f:
        f.write(sphere_obj())
    with open(os.path.join(work, "sphere.mtl"), "w") as f:
        f.write(MTL)
    seeds["obj"] = [obj]
    exports = {"stl": [("stl", "stl"), ("stlb", "stl")], "ply": [("ply", "ply"), ("plyb", "ply")],
               # assimp 5.2 does not read back the binary FBX it writes: the
               # ASCII one is the good file, the binary one still feeds its tokenizer.
               "fbx": [("fbxa", "fbx"), ("fbx", "fbx")]}
    for fmt, kinds in exports.items():
        seeds[fmt] = []
        for kind, ext in kinds:
            out = os.path.join(work, "sphere_%s.%s" % (kind, ext))
            subprocess.run(["assimp", "export", obj, out, "-f" + kind], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            if kind == "fbxa":
                # The exporter writes the time of day into the file; a fixed
                # one keeps the mutants the same from run to run.
                with open(out) as f:
                    text = f.read()
                text = re.sub(r"\b(Year|Month|Day|Hour|Minute|Second|Millisecond): \d+", r"\1: 1", text)
                with open(out, "w") as f:
                    f.write(text)
            seeds[fmt].append(out)
    corpus = os.environ.get("VIEWER_CORPUS_DIR", os.path.join(ROOT, "..", "shared", "corpus", "wrl"))
    wrl = sorted(glob.glob(os.path.join(corpus, "*.wrl")))
    wrl += sorted(glob.glob(os.path.join(ROOT, "tests", "convert", "fixtures", "*.wrl")))
    # Small ones only: each mutant is read whole.
    seeds["vrml"] = [p for p in wrl if os.path.getsize(p) <= 256 * 1024]
    return seeds


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        if not data:
            break
        op = rng.choice(("change", "change", "cut", "insert", "truncate"))
        at = rng.randrange(len(data))
        if op == "change":
            for k in range(rng.randint(1, 4)):
                if at + k < len(data):
                    data[at + k] = rng.choice((rng.randrange(256), ord(rng.choice("0123456789-.e ")), 0xff, 0))
        elif op == "cut":
            del data[at:at + rng.randint(1, 64)]
        elif op == "insert":
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
        else:
            del data[at:]
    return bytes(data)


def run(convert, path, out, hang):
    start = time.monotonic()
    try:
        p = subprocess.run([convert, "-q", path, "-o", out], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=hang)
    except subprocess.TimeoutExpired:
        return "hang", "", hang
    took = time.monotonic() - start
    err = p.stderr.decode("utf-8", "replace")
    lines = err.splitlines()
    if p.returncode < 0:
        return "crash", "signal %d" % -p.returncode, took
    if p.returncode == 0:
        return "converted", "", took
    if p.returncode == 1 and len(lines) == 1:
        return "refused", lines[0], took
    return "fault", "exit %d, %d lines: %s" % (p.returncode, len(lines), err[:200]), took


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--convert", default=os.path.join(ROOT, "build", "convert", "orn-convert"))
    ap.add_argument("--per-format", type=int, default=150)
    ap.add_argument("--formats", default="stl,obj,ply,vrml,fbx")
    ap.add_argument("--seed", type=int, default=20261213)
    ap.add_argument("--hang", type=float, default=20.0, help="seconds after which a run counts as a hang")
    ap.add_argument("--keep", help="directory for the faulty mutants")
    args = ap.parse_args()

    # The import's own time limit, below the hang threshold: a mutant that
    # makes a library loop is refused by it in one line.
    os.environ.setdefault("ORN_IMPORT_SECONDS", "10")
    work = tempfile.mkdtemp(prefix="import-mutants.")
    faults = 0
    try:
        seeds = make_seeds(work)
        for fmt in args.formats.split(","):
            rng = random.Random("%d-%s" % (args.seed, fmt))
            counts = {"converted": 0, "refused": 0, "crash": 0, "hang": 0, "fault": 0}
            guard = {"crashed": 0, "time": 0, "memory": 0}
            slowest = 0.0
            for i in range(args.per_format):
                source = seeds[fmt][i % len(seeds[fmt])]
                with open(source, "rb") as f:
                    data = mutate(f.read(), rng)
                name = "m%03d_%s" % (i, os.path.basename(source))
                path = os.path.join(work, name)
                with open(path, "wb") as f:
                    f.write(data)
                kind, detail, took = run(args.convert, path, os.path.join(work, "out.orn"), args.hang)
                slowest = max(slowest, took)
                counts[kind] += 1
                if "importer crashed" in detail:
                    guard["crashed"] += 1
                elif "time limit of an import" in detail:
                    guard["time"] += 1
                elif "memory limit of an import" in detail or "ran out of memory" in detail:
                    guard["memory"] += 1
                if kind in ("crash", "hang", "fault"):
                    faults += 1
                    print("  FAULT %s %s: %s %s" % (fmt, name, kind, detail))
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        shutil.copy(path, os.path.join(args.keep, name))
                os.unlink(path)
            print("%-4s %d mutants of %d files: %d converted, %d refused in one line (the guard: %d crashes, "
                  "%d time limits, %d memory limits), %d crashes, %d hangs, %d other faults; slowest %.1f s" %
                  (fmt, args.per_format, len(seeds[fmt]), counts["converted"], counts["refused"], guard["crashed"],
                   guard["time"], guard["memory"], counts["crash"], counts["hang"], counts["fault"], slowest))
            sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
