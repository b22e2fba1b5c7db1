// SPDX-License-Identifier: MIT
// The one JSON writer of every --json: one object per file, one line each
// (JSON Lines), with the keys every command shares first.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "jobs/Messages.h"

namespace kadrune::cli {

using Json = nlohmann::ordered_json;

// Whether text is valid UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);
// text with each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string Utf8Lossy(std::string_view text);
// Standard base64 with padding.
std::string Base64(std::string_view bytes);
// Its inverse; false for anything but padded standard base64.
bool FromBase64(std::string_view text, std::string& bytes);
// A name in JSON the way --json, journals and plans keep it: "key" holds it
// when it is UTF-8; otherwise "key" holds it with U+FFFD for each stray byte
// and "key_base64" its bytes.
void PutName(Json& object, const std::string& key, const std::string& name);
// The name PutName put; false when neither form is there.
bool TakeName(const nlohmann::json& object, const std::string& key, std::string& name);
// The path made absolute and normal, without following links.
std::string AbsolutePath(const std::string& path);

// One file's line. `type` comes first: "file" unless Type says otherwise
// ("trim"; the summary is "summary"). `file` is the name as given and `path` its absolute
// form; a name that is not valid UTF-8 shows its bytes replaced by U+FFFD
// there and comes exactly in `file_base64` and `path_base64`. Then `ok`,
// then on failure `error` (the program's text) and `reason` (English),
// then the command's own fields.
class CJsonRecord {
public:
    explicit CJsonRecord(const std::string& file);
    // message: the program's text, then after newlines the reason.
    CJsonRecord& Fail(const std::string& message);
    CJsonRecord& Type(const char* type)
    {
        m_type = type;
        return *this;
    }
    CJsonRecord& Fail(const FailureParts& parts);
    bool Ok() const { return m_error.empty(); }
    Json& Fields() { return m_fields; }
    // A field that holds a file name, kept as `file` is.
    CJsonRecord& Name(const std::string& key, const std::string& name);
    // The object as one line, newline included.
    std::string Line() const;

private:
    std::string m_file;
    const char* m_type = "file";
    std::string m_error, m_reason;
    Json m_fields = Json::object();
};

} // namespace kadrune::cli
