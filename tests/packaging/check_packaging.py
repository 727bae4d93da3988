#!/usr/bin/env python3
"""What a distribution and a software centre read of the installed clock: the tree that
`cmake --install` makes is validated with appstreamcli, desktop-file-validate and man, and the
one version of CMakeLists.txt is checked against the programs, debian/changelog and the
metainfo's release notes. Exits 77 (skipped) when a tool is missing, unless CI=true."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

SKIP = 77
TOOLS = ["appstreamcli", "desktop-file-validate", "man", "cmake"]


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, name, detail=""):
        print(("PASS: " if ok else "FAIL: ") + name + ("" if ok or not detail else ": " + detail))
        if not ok:
            self.failures.append(name)


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def desktop_entry(path):
    values = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            values.setdefault(key.strip(), value.strip())
    return values


def changelog_version(source):
    if shutil.which("dpkg-parsechangelog"):
        r = run(["dpkg-parsechangelog", "-l", str(source / "debian/changelog"), "-S", "Version"])
        if r.returncode == 0:
            return r.stdout.strip()
    first = (source / "debian/changelog").read_text(encoding="utf-8").splitlines()[0]
    m = re.match(r"\S+ \(([^)]+)\)", first)
    return m.group(1) if m else ""


def build_depends(source):
    text = (source / "debian/control").read_text(encoding="utf-8").split("\n\n")[0]
    m = re.search(r"^Build-Depends:(.*(?:\n[ \t].*)*)", text, re.M)
    names = set()
    for item in (m.group(1) if m else "").split(","):
        name = re.sub(r"\(.*?\)|\[.*?\]|<.*?>", "", item).strip()
        if name:
            names.add(name.split(":")[0])
    return names


def owner(path):
    r = run(["dpkg", "-S", str(path)])
    return r.stdout.split(":")[0].strip() if r.returncode == 0 else None


def needed_packages(source):
    """The Debian packages the build needs, from what the CMakeLists.txt of the program and its
    tools look for: (packages, what could not be traced to a package)."""
    files = [source / "CMakeLists.txt"] + sorted((source / "tools").glob("**/CMakeLists.txt"))
    cmake = "\n".join(f.read_text(encoding="utf-8") for f in files)
    needed, unknown = set(), []
    for module in re.findall(r"pkg_check_modules\(\s*\w+(?:\s+(?:REQUIRED|IMPORTED_TARGET|QUIET))*"
                             r"\s+([\w.+-]+)", cmake):
        pcdir = run(["pkg-config", "--variable=pcfiledir", module]).stdout.strip()
        package = owner(Path(pcdir) / (module + ".pc")) if pcdir else None
        (needed.add(package) if package else unknown.append("pkg-config " + module))
    for components in re.findall(r"find_package\(Qt6[^)]*COMPONENTS([^)]*)\)", cmake):
        for component in components.split():
            if component in ("REQUIRED", "OPTIONAL_COMPONENTS"):
                continue
            configs = list(Path("/usr/lib").glob("*/cmake/Qt6%s/Qt6%sConfig.cmake"
                                                  % (component, component)))
            package = owner(configs[0]) if configs else None
            (needed.add(package) if package else unknown.append("Qt6 " + component))
    for header in re.findall(r"find_path\(\s*\w+\s+([\w./+-]+)\s*\)", cmake):
        found = Path("/usr/include") / header
        package = owner(found) if found.exists() else None
        (needed.add(package) if package else unknown.append("header " + header))
    for program in re.findall(r"find_program\(\s*\w+\s+(\w[\w-]*)\s*\)", cmake):
        found = shutil.which(program)
        package = owner(Path(found).resolve()) if found else None
        (needed.add(package) if package else unknown.append("program " + program))
    return needed, unknown


def options_of(help_text):
    return sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", help_text)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True, type=Path)
    ap.add_argument("--build", required=True, type=Path)
    ap.add_argument("--version", required=True)
    ap.add_argument("--app-id", required=True)
    args = ap.parse_args()

    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print("SKIP: not installed: " + ", ".join(missing))
        return 1 if os.environ.get("CI") == "true" else SKIP

    c = Checks()
    app_id = args.app_id
    with tempfile.TemporaryDirectory(prefix="tavi-packaging.") as scratch:
        root = Path(scratch) / "root"
        env = dict(os.environ, DESTDIR=str(root))
        r = run(["cmake", "--install", str(args.build), "--prefix", "/usr"], env=env)
        c.expect(r.returncode == 0, "cmake --install", r.stdout + r.stderr)
        if r.returncode != 0:
            return 1
        usr = root / "usr"
        binaries = sorted(p.name for p in (usr / "bin").iterdir())
        share = usr / "share"

        # The software centre's view: metainfo, desktop entry and icon found under one id.
        metainfo = share / "metainfo" / (app_id + ".metainfo.xml")
        desktop = share / "applications" / (app_id + ".desktop")
        icon = share / "icons/hicolor/scalable/apps" / (app_id + ".svg")
        for path in (metainfo, desktop, icon):
            c.expect(path.is_file(), "installed: " + str(path.relative_to(root)))
        if not (metainfo.is_file() and desktop.is_file()):
            return 1

        r = run(["appstreamcli", "validate", "--no-net", "--pedantic", str(metainfo)])
        c.expect(r.returncode == 0 and "Validation was successful" in r.stdout,
                 "appstreamcli validate --no-net --pedantic", r.stdout + r.stderr)
        r = run(["appstreamcli", "validate-tree", "--no-net", str(root)])
        c.expect(r.returncode == 0 and "Validation was successful" in r.stdout,
                 "appstreamcli validate-tree --no-net", r.stdout + r.stderr)
        r = run(["desktop-file-validate", str(desktop)])
        c.expect(r.returncode == 0 and not (r.stdout + r.stderr).strip(),
                 "desktop-file-validate", r.stdout + r.stderr)

        component = ET.parse(metainfo).getroot()
        entry = desktop_entry(desktop)
        c.expect(component.findtext("id") == app_id, "metainfo id", component.findtext("id"))
        c.expect(component.findtext("launchable") == app_id + ".desktop", "launchable",
                 component.findtext("launchable"))
        c.expect(entry.get("Icon") == app_id, "desktop entry's icon", entry.get("Icon"))
        exec_line = entry.get("Exec", "").split()
        c.expect(bool(exec_line) and exec_line[0] in binaries, "Exec names an installed program",
                 entry.get("Exec", ""))
        provided = sorted(b.text for b in component.iter("binary"))
        c.expect(provided == binaries, "provides lists the installed programs",
                 "%s, installed %s" % (provided, binaries))
        main_cpp = (args.source / "src/main.cpp").read_text(encoding="utf-8")
        c.expect('setDesktopFileName(QStringLiteral("%s"))' % app_id in main_cpp,
                 "the program names its desktop entry (Wayland app id)")

        # One version: CMake's project, the programs, the changelog and the release notes.
        for program in ("tavi", "tavi-voicegen"):
            r = run([str(args.build / program), "--version"])
            c.expect(r.stdout.strip() == program + " " + args.version,
                     program + " --version", r.stdout.strip() + r.stderr)
        upstream = re.sub(r"-[^-]*$", "", changelog_version(args.source))
        c.expect(upstream == args.version, "debian/changelog version",
                 "%s, the project is %s" % (upstream, args.version))
        releases = component.findall("releases/release")
        c.expect(bool(releases) and releases[0].get("version") == args.version,
                 "metainfo's newest release",
                 releases[0].get("version") if releases else "no release")
        c.expect(bool(releases) and releases[0].find("description") is not None,
                 "release notes for this version")

        # Build-Depends: each library and tool CMakeLists.txt looks for, and no other library.
        if shutil.which("dpkg") and shutil.which("pkg-config"):
            declared = build_depends(args.source)
            needed, unknown = needed_packages(args.source)
            c.expect(not unknown, "what the build looks for is installed", ", ".join(unknown))
            c.expect(needed <= declared, "Build-Depends names what the build needs",
                     "missing " + ", ".join(sorted(needed - declared)))
            tools = {"debhelper-compat", "cmake", "ninja-build", "pkgconf", "pkg-config"}
            extra = sorted(declared - needed - tools)
            c.expect(not extra, "Build-Depends names nothing else", ", ".join(extra))

        # Manual pages: one for each program, rendered without a warning, naming every option
        # that the program's --help offers.
        man1 = share / "man/man1"
        for program in binaries:
            page = man1 / (program + ".1")
            c.expect(page.is_file(), "manual page " + program + ".1")
            if not page.is_file():
                continue
            r = run(["man", "--warnings", "-l", str(page)],
                    env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0", LC_ALL="C.UTF-8"))
            c.expect(r.returncode == 0 and not r.stderr.strip(),
                     "man --warnings -l " + program + ".1", r.stderr)
            rendered = re.sub(r".\x08", "", r.stdout)
            if program == "tavi-start":
                continue  # a shell script without --help; its one option is checked below
            h = run([str(usr / "bin" / program), "--help"], env=dict(os.environ,
                    QT_QPA_PLATFORM="offscreen"))
            offered = options_of(h.stdout)
            c.expect(bool(offered), program + " --help lists options", h.stdout + h.stderr)
            undocumented = [o for o in offered if o not in rendered]
            c.expect(not undocumented, program + ".1 documents every option of --help",
                     ", ".join(undocumented))
        start_page = man1 / "tavi-start.1"
        if start_page.is_file():
            r = run(["man", "-l", str(start_page)], env=dict(os.environ, MANWIDTH="80"))
            script = (usr / "bin/tavi-start").read_text(encoding="utf-8")
            for option in options_of(script.split("set -uo", 1)[0]):
                c.expect(option in r.stdout, "tavi-start.1 documents " + option)

    if c.failures:
        print("%d failed: %s" % (len(c.failures), "; ".join(c.failures)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
