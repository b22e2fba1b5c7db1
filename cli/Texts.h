// SPDX-License-Identifier: MIT
// The texts of the command-line tool: its usage, its argument errors and
// what playback reports, written in English and shown through CliText in
// the language chosen. The messages of failures are in jobs/Messages.h.
#pragma once

#include "jobs/Messages.h"

namespace kadrune::texts {

// Command-line playback.
inline constexpr const char* kPlayNoDevice = "no audio output device could be opened";
inline constexpr const char* kPlayBadFormat = "the audio output device cannot play this format";

// Command-line tool: usage and argument errors. The usage and the help stay
// English in both languages, as the man page has them.
inline constexpr const char* kCliUsage =
    "usage: kadrune-cli COMMAND [OPTIONS] [EDITS] FILE...\n"
    "\n"
    "commands:\n"
    "  info FILE...            the list's eleven row texts of each file, tab-separated\n"
    "  peak FILE...            the peak of the trimmed region and the level Normalize sets\n"
    "  loudness FILE...        integrated loudness, range, sample and true peak\n"
    "  save FILE...            rewrite each file in place with the edits applied\n"
    "  export FILE OUT         write the trimmed region, processed, into OUT\n"
    "  join -o OUT FILE...     write the files, each trimmed and processed, into OUT\n"
    "  play FILE               play the trimmed region, processed\n"
    "  apply SESSION [FILE...] save each file of a session (or CSV) with its own edits, once\n"
    "\n"
    "'kadrune-cli COMMAND --help' describes a command; 'kadrune-cli --version'\n"
    "prints the version; '--lang ja|en' (or KADRUNE_LANG) chooses the language.\n"
    "Exit status: 0 on success, 1 when anything failed, 2 for a usage error or\n"
    "when the results could not be written to standard output.\n";
inline constexpr const char* kCliEdits =
    "\n"
    "edits (set on every file before the job runs):\n"
    "  --level N       gain in thousandths (1000 = unchanged), 0 to 32768000, or in\n"
    "                  decibels with a dB suffix (-3dB, +2.5dB)\n"
    "  --fade-in S     fade-in in whole seconds, 0 to 10\n"
    "  --fade-out S    fade-out in whole seconds, 0 to 10\n"
    "  --skip-in POS   start trim\n"
    "  --skip-out POS  end trim, counted from the end of the data\n"
    "  --normalize     level from the peak of the trimmed region\n"
    "  --normalize-lufs TARGET  level that brings the trimmed region to TARGET LUFS\n"
    "                  (-70 to 0), lowered where the true peak would pass the ceiling\n"
    "  --true-peak DBTP  the ceiling for --normalize-lufs, -30 to 0 (default -1)\n"
    "  --album         with --normalize-lufs: one level for all the files, from\n"
    "                  their combined loudness, so they keep their relative levels\n"    "  --limit         with --normalize-lufs: where the ceiling would keep a file\n"
    "                  from the target, a true-peak limiter keeps it under the\n"
    "                  ceiling at the target's level (not with --album)\n"
    "  --smooth-fades  fades ramp frame by frame instead of stepping once per\n"
    "                  16 KiB block (play, save, export and join)\n"
    "  --trim-silence[=DB]  start and end trims from the silence: each file keeps\n"
    "                  from its first to its last frame where a sample passes DB\n"
    "                  dBFS (-120 to 0, default -50), and the margin around it;\n"
    "                  an all-silent file is left as it is. save and export print\n"
    "                  each file's trims by tabs: trim, the start and end trims in\n"
    "                  frames, the same in seconds, and the file; or silent - - - -\n"
    "                  and the file (--json: a record of type \"trim\" with silent,\n"
    "                  skip_in_frames, skip_out_frames, skip_in_seconds and\n"
    "                  skip_out_seconds)\n"
    "  --trim-margin S  seconds kept before and after the sound (default 0.1)\n"
    "  --trim-ends start|end|both  the ends trimmed (default both); either\n"
    "                  of these two options trims the silence too\n"
    "  --rate HZ       deliver at HZ (1 to 768000), resampled by libsoxr\n"
    "  --bits B        deliver as 8, 16, 24, 32 (integer), 32f or 64f (float)\n"
    "  --channels N    deliver N channels: stereo to mono (L+R)/2, mono to\n"
    "                  stereo, 5.1 to stereo (ITU-R BS.775); others are refused\n"
    "  --dither MODE   when integer samples lose bits: tpdf (default), shaped\n"
    "                  (noise shaped at 44.1 and 48 kHz) or none (rounded)\n"
    "                  (join: the joined file's format; trims, fades and the\n"
    "                  level stay on the source's timeline, before the conversion)\n"
    "POS is bytes of the data chunk, or seconds with an 's' suffix (1.5s); trims\n"
    "are rounded down to whole frames.\n";
inline constexpr const char* kCliHelpInfo =
    "usage: kadrune-cli info [OPTIONS] FILE...\n"
    "Prints one line per file: Channel, Freq, Bits, Size, Time, Level, FeedIn,\n"
    "FeedOut, SkipIn and SkipOut, as a new row of the list shows them, then the\n"
    "file as named, separated by tabs. With --json, each file's format tag, container and valid\n"
    "bits, rate, channels, frames, duration in seconds, data chunk size, chunks,\n"
    "texts and cue points.\n";
inline constexpr const char* kCliHelpPeak =
    "usage: kadrune-cli peak [OPTIONS] [EDITS] FILE...\n"
    "Prints, separated by tabs, the peak of the trimmed region (sample units; a\n"
    "fraction of full scale for float), the level that Normalize would set and\n"
    "the file's name, one line per file however many are named. With --json,\n"
    "the peak is a fraction of full scale and in dBFS, for every format.\n";
inline constexpr const char* kCliHelpSave =
    "usage: kadrune-cli save [OPTIONS] [EDITS] FILE...\n"
    "Rewrites each file in place with the edits applied. The old file is replaced\n"
    "only once the new one is complete; a file without edits is left untouched.\n"
    "A last line on stderr counts the files written, unchanged and failed.\n"
    "Here --dry-run prints, per file and separated by tabs, what would be done\n"
    "(write, unchanged), the peak after the edits in the units of peak (sample\n"
    "units; a fraction of full scale for float) and the file that would be\n"
    "written.\n";
inline constexpr const char* kCliHelpExport =
    "usage: kadrune-cli export [OPTIONS] [EDITS] FILE OUT\n"
    "Writes the trimmed region of FILE, with its level and fades, into OUT.\n"
    "An existing OUT is replaced only with --force.\n";
inline constexpr const char* kCliHelpJoin =
    "usage: kadrune-cli join [OPTIONS] [EDITS] -o OUT FILE...\n"
    "Writes the files one after another, each trimmed and processed, into OUT.\n"
    "They must agree in channels, sample rate, bits per sample (integer or float)\n"
    "and speaker layout; plain and EXTENSIBLE headers join. OUT takes the first\n"
    "file's header. Without -o the first name is OUT. An existing OUT is replaced\n"
    "only with --force.\n";
inline constexpr const char* kCliHelpPlay =
    "usage: kadrune-cli play [EDITS] FILE\n"
    "Plays the trimmed region with its level and fades; Ctrl+C stops it.\n";
inline constexpr const char* kCliHelpLoudness =
    "usage: kadrune-cli loudness [OPTIONS] [EDITS] FILE...\n"
    "Measures the trimmed region of each file to ITU-R BS.1770-4 / EBU R128 and\n"
    "prints, tab-separated: integrated loudness (LUFS), loudness range (LU),\n"
    "sample peak (dBFS) and true peak (dBTP), all at the --level given; with\n"
    "--normalize-lufs, the level it would set and the limit that set it (target,\n"
    "ceiling, silent, too short or not finite); why there is no loudness, or -;\n"
    "and the file. -v (--header) first prints the columns' names.\n";
// Every command's help ends with it.
inline constexpr const char* kCliHelpLang =
    "  --lang ja|en      the language of the messages (else KADRUNE_LANG, then the\n"
    "                    locale); the usage, the help and the reasons stay English\n";
inline constexpr const char* kCliBadLufs = "LUFS from -70 to 0 are expected";
inline constexpr const char* kCliBadTruePeak = "dBTP from -30 to 0 are expected";
inline constexpr const char* kCliCancelled = "cancelled";
inline constexpr const char* kCliEmptyRegion = "the trims leave nothing to measure";
inline constexpr const char* kCliUnknownCommand = "unknown command";
inline constexpr const char* kCliUnknownOption = "unknown option";
inline constexpr const char* kCliWrongCount = "wrong number of files";
inline constexpr const char* kCliNeedsValue = "needs a value";
inline constexpr const char* kCliBadJobs = "a number of files from 1 to 1024 is expected";
inline constexpr const char* kCliTryHelp = "Try 'kadrune-cli%s --help' for more information.\n";
// Reasons, English in both languages.
inline constexpr const char* kCliOutputExists = "exists; --force (-f) replaces it";
inline constexpr const char* kCliOutputDirIsSource = "the output folder holds the file itself";
inline constexpr const char* kCliNoOutputDir = "the output folder cannot be made";
// As strerror has it: a reason, English in both languages.
inline constexpr const char* kCliNotADirectory = "Not a directory";
inline constexpr const char* kCliTwoNamed = "two files named";
inline constexpr const char* kCliNamedTwice = "named twice";
inline constexpr const char* kCliNotJoined = "not joined, as another of the files failed";
inline constexpr const char* kCliNoCommand = "no command given";
inline constexpr const char* kCliBadLevel = "a level from 0 to 32768000, or a gain in dB up to +90.3dB, is expected";
inline constexpr const char* kCliBadFade = "whole seconds from 0 to 10 are expected";
inline constexpr const char* kCliBadRate = "a rate in Hz from 1 to 768000 is expected";
inline constexpr const char* kCliBadBits = "8, 16, 24, 32, 32f or 64f is expected";
inline constexpr const char* kCliBadChannels = "a channel count from 1 to 32 is expected";
inline constexpr const char* kCliBadDither = "tpdf, shaped or none is expected";
inline constexpr const char* kCliClipped = "samples clipped in the conversion";
inline constexpr const char* kCliBadSilence = "dBFS from -120 to 0 are expected";
inline constexpr const char* kCliBadMargin = "seconds from 0 to 3600 are expected";
inline constexpr const char* kCliBadEnds = "start, end or both is expected";
inline constexpr const char* kCliBadPosition = "bytes, or seconds with an 's', are expected";
// The batch's summary line: counts, in printf's form.
inline constexpr const char* kCliSummary = "%zu written, %zu unchanged, %zu failed";
inline constexpr const char* kCliSummaryDryRun = "dry run: %zu to write, %zu unchanged, %zu failed";
inline constexpr const char* kCliSummaryApply = "%zu applied, %zu already applied, %zu unchanged, %zu failed";
inline constexpr const char* kCliSummaryApplyDryRun =
    "dry run: %zu to apply, %zu already applied, %zu unchanged, %zu failed";
inline constexpr const char* kCliSummaryUntouched = ", %zu untouched";

// The texts above in both languages.
std::span<const CatalogEntry> CliCatalog();

} // namespace kadrune::texts

namespace kadrune {

// A text of this file or of jobs/Messages.h in the current language.
const char* CliText(const char* source);

} // namespace kadrune
