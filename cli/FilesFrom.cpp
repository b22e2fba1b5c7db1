// SPDX-License-Identifier: MIT
#include "FilesFrom.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/Edits.h"

namespace kadrune::cli {

std::vector<std::string> SplitNames(const std::string& text, bool nulSeparated)
{
    std::vector<std::string> names;
    const char sep = nulSeparated ? '\0' : '\n';
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool ReadFilesFrom(const std::string& from, bool nulSeparated, std::vector<std::string>& files,
                   std::string* error)
{
    std::FILE* in = from == "-" ? stdin : std::fopen(from.c_str(), "rb");
    if (!in) {
        *error = "--files-from: " + from + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        text.append(buf, n);
    const bool failed = std::ferror(in);
    const int err = errno;
    if (in != stdin)
        std::fclose(in);
    if (failed) {
        *error = "--files-from: " + from + ": " + std::strerror(err);
        return false;
    }
    for (std::string& name : SplitNames(text, nulSeparated))
        files.push_back(std::move(name));
    return true;
}

BatchResult TakeListOption(int argc, char** argv, int& i, unsigned allowed, BatchOptions& opts,
                           std::string* error)
{
    const std::string arg = argv[i];
    std::string name;
    for (const char* n : {"--files-from", "--shard"})
        if (arg == n || arg.rfind(std::string(n) + "=", 0) == 0)
            name = n;
    if (name.empty() || (name == "--shard" && !(allowed & kOptShard)))
        return BatchResult::NotABatchOption;
    std::string value;
    if (arg.size() > name.size()) {
        value = arg.substr(name.size() + 1);
        ++i;
    } else if (i + 1 < argc) {
        value = argv[i + 1];
        i += 2;
    } else {
        *error = name + ": needs a value";
        return BatchResult::Bad;
    }
    if (name == "--files-from") {
        if (value.empty()) {
            *error = name + ": needs a file name, or - for standard input";
            return BatchResult::Bad;
        }
        opts.filesFrom = value;
        return BatchResult::Taken;
    }
    const size_t slash = value.find('/');
    int64_t k = -1, n = 0;
    if (slash == std::string::npos || !ParseInt(value.substr(slash + 1), 1, 1000000, n) ||
        !ParseInt(value.substr(0, slash), 0, n - 1, k)) {
        *error = "--shard: K/N with 0 <= K < N is expected: " + value;
        return BatchResult::Bad;
    }
    opts.shardIndex = unsigned(k);
    opts.shardCount = unsigned(n);
    return BatchResult::Taken;
}

} // namespace kadrune::cli
