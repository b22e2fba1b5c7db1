// SPDX-License-Identifier: MIT
// The texts of the command-line tool: its usage, its argument errors and
// what playback reports. The messages of failures are in jobs/Messages.h.
#pragma once

#include "jobs/Messages.h"

namespace kadrune::texts {

// Command-line playback.
inline constexpr const char* kPlayNoDevice = "no audio output device could be opened";
inline constexpr const char* kPlayBadFormat = "the audio output device cannot play this format";

// Command-line tool: usage and argument errors.
inline constexpr const char* kCliUsage =
    "usage: kadrune-cli COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  info FILE...            the list's eleven row texts of each file, tab-separated\n"
    "  peak FILE... [EDITS]    the peak of the trimmed region and the level Normalize sets\n"
    "  save FILE... [EDITS]    rewrite each file in place with the edits applied\n"
    "  export FILE OUT [EDITS] write the trimmed region, processed, into OUT\n"
    "  join OUT FILE... [EDITS] write the files, each trimmed and processed, into OUT\n"
    "  play FILE [EDITS]       play the trimmed region, processed\n"
    "  loudness FILE... [EDITS] [--json]  integrated loudness, range, sample and true peak\n"
    "\n"
    "'kadrune-cli COMMAND --help' describes a command; 'kadrune-cli --version'\n"
    "prints the version.\n"
    "Exit status: 0 on success, 1 when anything failed, 2 for a usage error.\n";
inline constexpr const char* kCliEdits =
    "\n"
    "edits (set on every file before the job runs):\n"
    "  --level N       gain in thousandths (1000 = unchanged), 0 to 32768000\n"
    "  --fade-in S     fade-in in whole seconds, 0 to 10\n"
    "  --fade-out S    fade-out in whole seconds, 0 to 10\n"
    "  --skip-in POS   start trim\n"
    "  --skip-out POS  end trim, counted from the end of the data\n"
    "  --normalize     level from the peak of the trimmed region\n"
    "  --normalize-lufs TARGET  level that brings the trimmed region to TARGET LUFS\n"
    "                  (-70 to 0), lowered where the true peak would pass the ceiling\n"
    "  --true-peak DBTP  the ceiling for --normalize-lufs, -30 to 0 (default -1)\n"
    "  --album         with --normalize-lufs: one level for all the files, from\n"
    "                  their combined loudness, so they keep their relative levels\n"
    "  --smooth-fades  fades ramp frame by frame instead of stepping once per\n"
    "                  16 KiB block (play, save, export and join)\n"
    "  --trim-silence[=DB]  start and end trims from the silence: each file keeps\n"
    "                  from its first to its last frame where a sample passes DB\n"
    "                  dBFS (-120 to 0, default -50), and the margin around it;\n"
    "                  an all-silent file is left as it is. save and export print\n"
    "                  each file's trims: trim, SKIPIN, SKIPOUT (bytes) and the\n"
    "                  file, or silent - - and the file (--json: a JSON object a line)\n"
    "  --trim-margin S  seconds kept before and after the sound (default 0.1)\n"
    "  --trim-ends start|end|both  the ends trimmed (default both); either\n"
    "                  of these two options trims the silence too\n"
    "POS is bytes of the data chunk, or seconds with an 's' suffix (1.5s); trims\n"
    "are rounded down to whole frames.\n";
inline constexpr const char* kCliHelpInfo =
    "usage: kadrune-cli info [--json] FILE...\n"
    "Prints one line per file: File Name, Channel, Freq, Bits, Size, Time, Level,\n"
    "FeedIn, FeedOut, SkipIn and SkipOut, as a new row of the list shows them,\n"
    "separated by tabs.\n"
    "  --json          one JSON array instead: for each file its full path, format\n"
    "                  tag, container and valid bits, rate, channels, frames,\n"
    "                  duration in seconds and data chunk size\n";
inline constexpr const char* kCliHelpPeak =
    "usage: kadrune-cli peak FILE... [OPTIONS] [EDITS]\n"
    "Prints the peak of the trimmed region in sample units and the level that\n"
    "Normalize would set, separated by a tab; with several files, each line\n"
    "ends with a tab and the file's name.\n";
inline constexpr const char* kCliHelpSave =
    "usage: kadrune-cli save FILE... [OPTIONS] [EDITS]\n"
    "Rewrites each file in place with the edits applied. The old file is replaced\n"
    "only once the new one is complete; a file without edits is left untouched.\n"
    "A last line on stderr counts the files written, unchanged and failed.\n";
inline constexpr const char* kCliHelpExport =
    "usage: kadrune-cli export FILE OUT [EDITS]\n"
    "Writes the trimmed region of FILE, with its level and fades, into OUT.\n";
inline constexpr const char* kCliHelpJoin =
    "usage: kadrune-cli join OUT FILE... [EDITS]\n"
    "Writes the files one after another, each trimmed and processed, into OUT.\n"
    "They must agree in channels, sample rate and bits per sample.\n";
inline constexpr const char* kCliHelpPlay =
    "usage: kadrune-cli play FILE [EDITS]\n"
    "Plays the trimmed region with its level and fades; Ctrl+C stops it.\n";
inline constexpr const char* kCliHelpLoudness =
    "usage: kadrune-cli loudness FILE... [EDITS] [--json]\n"
    "Measures the trimmed region of each file to ITU-R BS.1770-4 / EBU R128 and\n"
    "prints, tab-separated: the file, integrated loudness (LUFS), loudness range\n"
    "(LU), sample peak (dBFS) and true peak (dBTP), all at the --level given.\n"
    "With --normalize-lufs, two more: the level it would set and the limit that\n"
    "set it (target, ceiling or silent). --json prints a JSON array instead.\n";
inline constexpr const char* kCliBadLufs = "LUFS from -70 to 0 are expected";
inline constexpr const char* kCliBadTruePeak = "dBTP from -30 to 0 are expected";
inline constexpr const char* kCliCancelled = "cancelled";
inline constexpr const char* kCliEmptyRegion = "the trims leave nothing to measure";
inline constexpr const char* kCliUnknownCommand = "unknown command";
inline constexpr const char* kCliUnknownOption = "unknown option";
inline constexpr const char* kCliWrongCount = "wrong number of files";
inline constexpr const char* kCliNeedsValue = "needs a value";
inline constexpr const char* kCliBadLevel = "a level from 0 to 32768000 is expected";
inline constexpr const char* kCliBadFade = "whole seconds from 0 to 10 are expected";
inline constexpr const char* kCliBadSilence = "dBFS from -120 to 0 are expected";
inline constexpr const char* kCliBadMargin = "seconds from 0 to 3600 are expected";
inline constexpr const char* kCliBadEnds = "start, end or both is expected";
inline constexpr const char* kCliBadPosition = "bytes, or seconds with an 's', are expected";

} // namespace kadrune::texts
