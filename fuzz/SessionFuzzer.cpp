// SPDX-License-Identifier: MIT
// The session reader and the journal's line reader on any bytes. A session
// that reads must write and read back to the same identities and edits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/Apply.h"
#include "jobs/Session.h"

using namespace kadrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    session::Session s;
    std::string error;
    if (session::ParseSession(text, "/base", s, &error)) {
        const std::string again = session::FormatSession(s, "/base");
        session::Session back;
        if (!session::ParseSession(again, "/base", back, &error) || back.files.size() != s.files.size())
            std::abort();
        for (size_t i = 0; i < s.files.size(); ++i)
            if (!(back.files[i].identity == s.files[i].identity) || !(back.files[i].edits == s.files[i].edits))
                std::abort();
    }
    cli::JournalRecord r;
    if (cli::ParseJournalLine(text, r)) {
        cli::JournalRecord back;
        if (!cli::ParseJournalLine(cli::JournalLine(r), back) || back.done != r.done ||
            !(back.identity == r.identity) || back.dataBytes != r.dataBytes)
            std::abort();
    }
    return 0;
}
