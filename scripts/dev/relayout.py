#!/usr/bin/env python3
"""Moves the sources into the layered folders of the engineering guide ("Layout") and rewrites the
includes that name the old places.

One-off developer script. Run it from anywhere inside the checkout:

    python3 scripts/dev/relayout.py            # move with `git mv`, rewrite includes
    python3 scripts/dev/relayout.py --dry-run  # only print what it would do

Each file of the old folders is classified first by the table below, then, for files the table does
not know (added later), by the prefix rules; a test goes where the class it is named after went.
Whatever it cannot classify is printed and left where it is. A file already at its new place is
skipped, so running the script again changes nothing; a file present at both places stops the
script before anything moves.

Includes are rewritten in src/, tests/, bench/ and fuzz/ (when present) for every file known to
have moved, including moves of an earlier run, so a later run also mends includes added since.
"""

import argparse
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".cxx", ".inl", ".mm")
REWRITE_ROOTS = ("src", "tests", "bench", "fuzz")

# Old folders whose files are classified. Each file in them ends up in exactly one folder (maybe
# the one it is in).
OLD_FOLDERS = ("src/midi", "src/platform", "tests/midi", "tests/platform")

# The explicit table: file (relative to the checkout) -> folder it belongs in.
TABLE = {
    # --- parameter, parameter set, names, records, values, targets
    "src/midi/Parameter.cpp": "src/params",
    "src/midi/Parameter.h": "src/params",
    "src/midi/ParameterNames.cpp": "src/params",
    "src/midi/ParameterNames.h": "src/params",
    "src/midi/ParameterRecords.cpp": "src/params",
    "src/midi/ParameterRecords.h": "src/params",
    "src/midi/ParameterTableFlags.cpp": "src/params",
    "src/midi/ParameterTargets.cpp": "src/params",
    "src/midi/ParameterValues.cpp": "src/params",
    "src/midi/Parameters.cpp": "src/params",
    "src/midi/Parameters.h": "src/params",
    "src/midi/ParametersPending.cpp": "src/params",
    "src/midi/MyLambdaInvoker.h": "src/params",  # the parameter's call-on-message-thread helper
    # The patch image's byte layout: the parameter set holds its templates and the buffer maps the
    # parameters that live in it, so it sits with the parameters, below its other users.
    "src/midi/Sysex_Buffer.cpp": "src/params",
    "src/midi/Sysex_Buffer.h": "src/params",
    # --- patch object, patch list, motion and step data, patch image set, XML helpers, services
    "src/midi/Preset.cpp": "src/library",
    "src/midi/Preset.h": "src/library",
    "src/midi/Presets.cpp": "src/library",
    "src/midi/Presets.h": "src/library",
    "src/midi/Preset_Services.cpp": "src/library",
    "src/midi/Preset_Services.h": "src/library",
    "src/midi/MotionData.cpp": "src/library",
    "src/midi/MotionData.h": "src/library",
    "src/midi/SynthSeqData.cpp": "src/library",
    "src/midi/SynthSeqData.h": "src/library",
    "src/midi/Patch_Image_Set.cpp": "src/library",
    "src/midi/Patch_Image_Set.h": "src/library",
    "src/midi/PatchXmlHelpers.h": "src/library",
    # Tuning tables (settings storage and the tuning dump's layout): the library's tuning patch
    # builds on them, the SysEx processor above reads them.
    "src/midi/TuningTable.cpp": "src/library",
    "src/midi/TuningTable.h": "src/library",
    # --- MIDI processor, ports, monitor, SysEx codec and processor, scan, base64/CRC
    "src/midi/Base64Crc.cpp": "src/midi",
    "src/midi/Base64Crc.h": "src/midi",
    "src/midi/MIDIPort.cpp": "src/midi",
    "src/midi/MIDIPort.h": "src/midi",
    "src/midi/MIDIPort_Tables.cpp": "src/midi",
    "src/midi/MIDIProcessor.cpp": "src/midi",
    "src/midi/MIDIProcessor.h": "src/midi",
    "src/midi/MIDIProcessor_Input.cpp": "src/midi",
    "src/midi/MIDIProcessor_Output.cpp": "src/midi",
    "src/midi/MIDIProcessor_Sysex_Engine.cpp": "src/midi",
    "src/midi/MIDIProcessor_Sysex_Engine.h": "src/midi",
    "src/midi/MIDI_Monitor_Buffer.cpp": "src/midi",
    "src/midi/MIDI_Monitor_Buffer.h": "src/midi",
    "src/midi/Sysex_Engine.h": "src/midi",
    "src/midi/Sysex_Processor.cpp": "src/midi",
    "src/midi/Sysex_Processor.h": "src/midi",
    "src/midi/Sysex_Scan.cpp": "src/midi",
    # The MIDI processor's implementation of the library's patch services.
    "src/midi/Sysex_Preset_Services.cpp": "src/midi",
    "src/midi/Sysex_Preset_Services.h": "src/midi",
    # --- the device seam and the in-memory devices
    "src/midi/MidiDeviceSeam.cpp": "src/platform",
    "src/midi/MidiDeviceSeam.h": "src/platform",
    "src/platform/InMemoryMidiDevices.cpp": "src/platform",
    "src/platform/InMemoryMidiDevices.h": "src/platform",
    "src/platform/DefaultMidiDevices.cpp": "src/platform",
    "src/platform/DefaultMidiDevices.h": "src/platform",
    "src/platform/BareDisplaySupport.cpp": "src/platform",
    "src/platform/BareDisplaySupport.h": "src/platform",
    "src/platform/CrashReport.cpp": "src/platform",
    "src/platform/CrashReport.h": "src/platform",
    "src/platform/Displays.cpp": "src/platform",
    "src/platform/Displays.h": "src/platform",
    "src/platform/OperatingSystem.cpp": "src/platform",
    "src/platform/OperatingSystem.h": "src/platform",
    "src/platform/StandardFolders.cpp": "src/platform",
    "src/platform/StandardFolders.h": "src/platform",
    # The crash report (platform) writes through the file writer: it moves down beside it. It
    # depends on JUCE and POSIX calls alone.
    "src/app/SafeFileWriter.cpp": "src/platform",
    "src/app/SafeFileWriter.h": "src/platform",
    # --- the emulated instrument
    "src/platform/EmulatedZorvasynth.cpp": "src/editions/zorva",
    "src/platform/EmulatedZorvasynth.h": "src/editions/zorva",
    # --- tests follow their folders
    "tests/midi/ParameterBuilderTest.cpp": "tests/params",
    "tests/midi/ParameterNamesTest.cpp": "tests/params",
    "tests/midi/ParameterTableFlagsTest.cpp": "tests/params",
    "tests/midi/ParameterTargetsTest.cpp": "tests/params",
    "tests/midi/ParameterValuesTest.cpp": "tests/params",
    "tests/midi/ParametersContextTest.cpp": "tests/params",
    "tests/midi/ParametersTest.cpp": "tests/params",
    "tests/midi/MotionSeqDataTest.cpp": "tests/library",
    "tests/midi/PatchImageSetTest.cpp": "tests/library",
    "tests/midi/PresetTest.cpp": "tests/library",
    "tests/midi/PresetXmlTest.cpp": "tests/library",
    "tests/midi/Base64CrcTest.cpp": "tests/midi",
    "tests/midi/Base64PythonTest.cpp": "tests/midi",
    "tests/midi/IncomingMidiTest.cpp": "tests/midi",
    "tests/midi/MIDIPortTest.cpp": "tests/midi",
    "tests/midi/MIDIProcessorSysexEngineTest.cpp": "tests/midi",
    "tests/midi/MIDIProcessorTest.cpp": "tests/midi",
    "tests/midi/MIDI_Monitor_BufferTest.cpp": "tests/midi",
    "tests/midi/ParameterOutputTest.cpp": "tests/midi",  # the MIDI processor's output of values
    "tests/midi/SysexCodecTest.cpp": "tests/midi",  # the SysEx processor's codec
    "tests/midi/SysexPresetServicesTest.cpp": "tests/midi",
    "tests/midi/SysexProcessorTest.cpp": "tests/midi",
    "tests/midi/SysexScanTest.cpp": "tests/midi",
    "tests/platform/CrashReportTest.cpp": "tests/platform",
    "tests/platform/InMemoryMidiDevicesTest.cpp": "tests/platform",
    "tests/platform/OperatingSystemTest.cpp": "tests/platform",
    "tests/platform/StandardFoldersTest.cpp": "tests/platform",
    "tests/platform/EmulatedZorvasynthTest.cpp": "tests/editions/zorva",
    "tests/app/SafeFileWriterTest.cpp": "tests/platform",
}

# Prefix rules for files the table does not know, by file name, first match wins.
PREFIX_RULES = (
    ("Sysex_Preset_Services", "midi"),
    ("Sysex_Buffer", "params"),
    ("Parameter", "params"),
    ("ParamValue", "params"),
    ("Preset", "library"),
    ("Presets", "library"),
    ("Patch", "library"),
    ("Motion", "library"),
    ("SynthSeq", "library"),
    ("StepSeq", "library"),
    ("Tuning", "library"),
    ("Bank", "library"),
    ("MidiDevice", "platform"),
    ("InMemoryMidi", "platform"),
    ("DefaultMidiDevices", "platform"),
    ("Emulated", "editions/zorva"),
    ("Zorva", "editions/zorva"),
    ("MIDI", "midi"),
    ("Arp", "midi"),
    ("OSC", "midi"),
    ("Sysex", "midi"),
    ("Base64", "midi"),
    ("Crc", "midi"),
)

TEST_SUFFIXES = ("Tests", "Test", "Fixture")


def run_git(args, root, dry_run):
    print("git " + " ".join(args))
    if not dry_run:
        subprocess.run(["git"] + args, cwd=root, check=True)


def side_of(path):
    """'src' or 'tests' and the folder under it: 'src/midi/X.h' -> ('src', 'midi')."""
    parts = path.split("/")
    return parts[0], "/".join(parts[1:-1])


def layer_by_prefix(file_name):
    for prefix, layer in PREFIX_RULES:
        if file_name.startswith(prefix):
            return layer
    return None


def known_layer_of_class(stem, root, moves):
    """The layer a class went to: by the table and this run's moves, then by what is on disk."""
    for old, new_folder in list(TABLE.items()) + [(o, os.path.dirname(n)) for o, n in moves.items()]:
        if old.startswith("src/") and os.path.splitext(os.path.basename(old))[0] == stem:
            return new_folder[len("src/"):]
    for layer in ("params", "library", "midi", "platform", "editions/zorva"):
        for suffix in (".h", ".cpp"):
            if os.path.exists(os.path.join(root, "src", layer, stem + suffix)):
                return layer
    return None


def classify(path, root, moves):
    """Folder the file belongs in, or None when it cannot be classified."""
    if path in TABLE:
        return TABLE[path]

    # Already at the place the table gives it (an earlier run moved it).
    for old, folder in TABLE.items():
        if path == folder + "/" + os.path.basename(old):
            return folder

    side, _ = side_of(path)
    name = os.path.basename(path)
    stem = os.path.splitext(name)[0]

    if side == "tests":
        for suffix in TEST_SUFFIXES:
            if stem.endswith(suffix) and len(stem) > len(suffix):
                class_stem = stem[: -len(suffix)]
                layer = known_layer_of_class(class_stem, root, moves) or layer_by_prefix(class_stem)
                return "tests/" + layer if layer else None
        layer = layer_by_prefix(stem)
        return "tests/" + layer if layer else None

    layer = layer_by_prefix(name)
    return "src/" + layer if layer else None


def files_in(root, folder):
    full = os.path.join(root, folder)
    if not os.path.isdir(full):
        return [], []
    files, others = [], []
    for entry in sorted(os.listdir(full)):
        rel = folder + "/" + entry
        (files if os.path.isfile(os.path.join(root, rel)) else others).append(rel)
    return files, others


def include_key(path):
    """The include path that names a file: relative to src/ or tests/ (both are include roots)."""
    side, _ = side_of(path)
    return path[len(side) + 1:]


def plan_moves(root):
    moves, unclassified, errors = {}, [], []

    candidates = set(p for p in TABLE if os.path.exists(os.path.join(root, p)))
    for folder in OLD_FOLDERS:
        files, others = files_in(root, folder)
        candidates.update(files)
        unclassified.extend(o + "/ (folder)" for o in others)

    # Sources first, so that tests can follow classes moved by the prefix rules.
    for path in sorted(candidates, key=lambda p: (not p.startswith("src/"), p)):
        target_folder = classify(path, root, moves)
        if target_folder is None:
            unclassified.append(path)
            continue
        target = target_folder + "/" + os.path.basename(path)
        if target == path:
            continue
        if os.path.exists(os.path.join(root, target)):
            errors.append(f"{path} and {target} both exist")
            continue
        moves[path] = target

    return moves, unclassified, errors


def already_moved(root):
    """Table entries whose file is at its new place only: moved by an earlier run."""
    done = {}
    for old, folder in TABLE.items():
        new = folder + "/" + os.path.basename(old)
        if new != old and not os.path.exists(os.path.join(root, old)) and os.path.exists(os.path.join(root, new)):
            done[old] = new
    return done


INCLUDE = re.compile(r'^(\s*#\s*include\s+")([^"]+)(".*)$')


def sorted_runs_kept(old_lines, new_lines):
    """Re-sorts each run of consecutive quoted includes that was sorted before the rewrite."""
    out = list(new_lines)
    i = 0
    while i < len(old_lines):
        if not INCLUDE.match(old_lines[i]):
            i += 1
            continue
        j = i
        while j < len(old_lines) and INCLUDE.match(old_lines[j]):
            j += 1
        before = [INCLUDE.match(l).group(2) for l in old_lines[i:j]]
        if j - i > 1 and before == sorted(before) and out[i:j] != old_lines[i:j]:
            out[i:j] = sorted(out[i:j], key=lambda l: INCLUDE.match(l).group(2))
        i = j
    return out


def rewrite_includes(root, renames, dry_run):
    mapping = {include_key(old): include_key(new) for old, new in renames.items()}
    changed = []
    for top in REWRITE_ROOTS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                with open(full, encoding="utf-8", newline="") as f:
                    lines = f.read().split("\n")
                new_lines = []
                for line in lines:
                    m = INCLUDE.match(line)
                    if m and m.group(2) in mapping:
                        line = m.group(1) + mapping[m.group(2)] + m.group(3)
                    new_lines.append(line)
                if new_lines != lines:
                    new_lines = sorted_runs_kept(lines, new_lines)
                    changed.append(os.path.relpath(full, root))
                    if not dry_run:
                        with open(full, "w", encoding="utf-8", newline="") as f:
                            f.write("\n".join(new_lines))
    return changed


def mentions_of_old_paths(root, renames):
    """Build files and scripts that name a moved file by path: they need a look by hand."""
    found = []
    candidates = ["CMakeLists.txt", "src/CMakeLists.txt", "tests/CMakeLists.txt", "bench/CMakeLists.txt",
                  "fuzz/CMakeLists.txt"]
    scripts = os.path.join(root, "scripts")
    for folder, _, names in os.walk(scripts):
        candidates += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    for rel in candidates:
        full = os.path.join(root, rel)
        if not os.path.isfile(full) or rel == "scripts/dev/relayout.py":
            continue
        text = open(full, encoding="utf-8", errors="replace").read()
        for old in renames:
            if old in text or include_key(old) in text:
                found.append(f"{rel} names {old}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dry-run", action="store_true", help="print what would be done, change nothing")
    args = parser.parse_args()

    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                          check=True).stdout.strip()

    moves, unclassified, errors = plan_moves(root)
    if errors:
        for e in errors:
            print("refused: " + e, file=sys.stderr)
        print("nothing moved", file=sys.stderr)
        return 1

    if set(moves.values()) & set(moves):
        print("refused: a move's target is another move's source", file=sys.stderr)
        return 1

    for old, new in sorted(moves.items()):
        if not args.dry_run:
            os.makedirs(os.path.join(root, os.path.dirname(new)), exist_ok=True)
        run_git(["mv", old, new], root, args.dry_run)

    renames = dict(already_moved(root))
    renames.update(moves)
    changed = rewrite_includes(root, renames, args.dry_run)

    print(f"{len(moves)} files moved, includes rewritten in {len(changed)} files"
          + (" (dry run)" if args.dry_run else ""))
    for rel in changed:
        print("  includes: " + rel)
    for mention in mentions_of_old_paths(root, renames):
        print("check by hand: " + mention)
    for path in unclassified:
        print("not classified, left in place: " + path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
