// SPDX-License-Identifier: MIT
// Writes a seed corpus for the text readers: sessions, journal lines, CSVs
// of edits, name lists and cgroup CPU limits.
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string sha(64, 'a');
    const std::string id = "{\"size\": 1234, \"mtime_ns\": 1700000000123456789, \"sha256\": \"" + sha + "\"}";
    const std::string seeds[] = {
        "{\"format\": \"kadrune-session\", \"version\": 1, \"files\": [{\"path\": \"takes/a.wav\", \"identity\": " + id +
            ", \"edits\": {\"level\": 1500, \"fade_in\": 2, \"fade_out\": 3, \"skip_in\": 4410, \"skip_out\": 10, "
            "\"smooth_fades\": true}}, {\"path\": \"/abs/b.wav\", \"identity\": " + id + "}]}",
        "{\"format\": \"kadrune-session\", \"version\": 2, \"files\": []}",
        "{\"file\": \"a.wav\", \"target\": \"a.wav\", \"state\": \"begin\", \"identity\": " + id + ", \"data_bytes\": 88200}",
        "{\"file\": \"a.wav\", \"target\": \"out/a.wav\", \"state\": \"done\", \"identity\": " + id + "}",
        "file,level,fade_in,fade_out,skip_in,skip_out\r\ntake1.wav,1200,1,2,0.5s,1000\r\n\"odd, \"\"name\"\".wav\",,,,,\r\n",
        "\xEF\xBB\xBFskip_out,skip_in,fade_out,fade_in,level,file\n1.25s,3s,10,0,32768000,\"multi\nline.wav\"\n",
        "a.wav\n-b.wav\nwith space.wav\n",
        std::string("a.wav\0b\nc.wav\0", 14),
        "max 100000\n",
        "150000 100000\n",
        "-1\n100000",
        "50000\n100000",
    };
    int n = 0;
    for (const std::string& s : seeds) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(s.data(), 1, s.size(), f) != s.size() || std::fclose(f) != 0)
            return 1;
    }
    return 0;
}
