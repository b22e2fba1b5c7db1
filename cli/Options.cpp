// SPDX-License-Identifier: MIT
#include "Options.h"

#include <getopt.h>

#include "cli/Shards.h"
#include "cli/Texts.h"

namespace kadrune::cli {

const OptionSpec kOptionSpecs[] = {
    {"quiet", 'q', false, kOptQuiet},   {"json", 0, false, kOptJson},
    {"null", '0', false, 0},     {"dry-run", 'n', false, kOptDryRun},
    {"jobs", 'j', true, kOptJobs},      {"output-dir", 0, true, kOptOutputDir},
    {"force", 'f', false, kOptForce},   {"output", 'o', true, kOptOutput},
    {"done-list", 0, true, kOptDoneList}, {"shard", 0, true, kOptShard},
    {"files-from", 0, true, 0},         {"verbose", 'v', false, kOptVerbose},
    {"shards", 0, true, kOptShard},     {"journal-dir", 0, true, kOptShard},
    {"header", 0, false, kOptHeader},
    {"allow-outside", 0, false, kOptAllowOutside},
};
const size_t kOptionSpecCount = sizeof kOptionSpecs / sizeof kOptionSpecs[0];

namespace {

// getopt's values for what has no letter: batch options, then edits.
constexpr int kLongBatch = 1000;
constexpr int kLongEdit = 2000;

bool SetBatch(const OptionSpec& spec, const char* value, BatchOptions& opts, std::string* error)
{
    const std::string name = spec.name;
    if (name == "quiet")
        opts.quiet = true;
    else if (name == "verbose")
        opts.verbose = true;
    else if (name == "header")
        opts.header = true;
    else if (name == "json")
        opts.json = true;
    else if (name == "null")
        opts.nulls = opts.filesFromNul = true;
    else if (name == "files-from") {
        if (!*value) {
            *error = "--files-from: " + std::string(CliText(texts::kCliNeedsValue));
            return false;
        }
        opts.filesFrom = value;
    } else if (name == "shard") {
        const std::string v = value;
        const size_t slash = v.find('/');
        int64_t k = -1, n = 0;
        if (slash == std::string::npos || !ParseInt(v.substr(slash + 1), 1, 1000000, n) ||
            !ParseInt(v.substr(0, slash), 0, n - 1, k)) {
            *error = "--shard: K/N with 0 <= K < N is expected: " + v;
            return false;
        }
        opts.shardIndex = unsigned(k);
        opts.shardCount = unsigned(n);
    }
    else if (name == "shards" || name == "journal-dir")
        return SetShardOption(name, value, opts, error);
    else if (name == "dry-run")
        opts.dryRun = true;
    else if (name == "allow-outside")
        opts.allowOutside = true;
    else if (name == "force")
        opts.force = true;
    else if (name == "done-list") {
        if (!*value) {
            *error = "--" + name + ": " + CliText(texts::kCliNeedsValue);
            return false;
        }
        opts.doneList = value;
    } else if (name == "output-dir" || name == "output") {
        if (!*value) {
            *error = "--" + name + ": " + CliText(texts::kCliNeedsValue);
            return false;
        }
        (name == "output" ? opts.output : opts.outputDir) = value;
    } else if (name == "jobs") {
        int64_t n = 0;
        if (!ParseInt(value, 1, 1024, n)) {
            *error = std::string("--jobs: ") + CliText(texts::kCliBadJobs) + ": " + value;
            return false;
        }
        opts.jobs = unsigned(n);
    }
    return true;
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& args, unsigned allowed, bool edits,
                      CommandLine& out, std::string* error)
{
    std::vector<option> longs;
    // "-": names come back in order as option 1; ":": a missing value is ':'.
    std::string shorts = "-:h";
    for (size_t k = 0; k < kOptionSpecCount; ++k) {
        const OptionSpec& s = kOptionSpecs[k];
        // A bit of 0: every command takes it.
        if (s.bit && !(allowed & s.bit))
            continue;
        const int val = s.shortName ? s.shortName : kLongBatch + int(k);
        longs.push_back({s.name, s.hasValue ? required_argument : no_argument, nullptr, val});
        if (s.shortName) {
            shorts += s.shortName;
            if (s.hasValue)
                shorts += ':';
        }
    }
    if (edits)
        for (size_t k = 0; k < kEditOptionCount; ++k)
            longs.push_back({kEditOptions[k].name,
                             kEditOptions[k].optionalValue ? optional_argument
                             : kEditOptions[k].hasValue    ? required_argument
                                                           : no_argument,
                             nullptr, kLongEdit + int(k)});
    longs.push_back({"help", no_argument, nullptr, 'h'});
    longs.push_back({nullptr, 0, nullptr, 0});

    // getopt wants argv[0] and may not keep its strings; these are copies.
    std::vector<std::string> words{"kadrune-cli"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = int(words.size());

    optind = 0; // a full restart of getopt's state
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr)) != -1) {
        const size_t last = size_t(optind - 1);
        const std::string word = argv[last] ? argv[last] : "";
        if (c == 1) {
            out.files.push_back(optarg);
        } else if (c == 'h') {
            out.help = true;
        } else if (c == '?' || c == ':') {
            // A short option names its letter, a long one its word.
            std::string what = optopt && optopt < 256 && optopt != 1 && word.rfind("--", 0) != 0
                                   ? std::string("-") + char(optopt)
                                   : word.substr(0, word.find('='));
            *error = what + ": " + (c == ':' ? CliText(texts::kCliNeedsValue) : CliText(texts::kCliUnknownOption));
            return false;
        } else if (c >= kLongEdit) {
            if (SetEdit(kEditOptions[c - kLongEdit].name, optarg, out.edits, error) != OptionResult::Taken)
                return false;
        } else {
            const OptionSpec* spec = nullptr;
            for (size_t k = 0; k < kOptionSpecCount; ++k)
                if (c == (kOptionSpecs[k].shortName ? kOptionSpecs[k].shortName : kLongBatch + int(k)))
                    spec = &kOptionSpecs[k];
            if (!spec || !SetBatch(*spec, optarg ? optarg : "", out.opts, error))
                return false;
        }
    }
    for (size_t i = size_t(optind); i < size_t(argc); ++i)
        out.files.push_back(argv[i]);
    return true;
}

} // namespace kadrune::cli
