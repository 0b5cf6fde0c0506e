// A private directory under /tmp for a test's files, removed with all it holds.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tmpdir {

struct TempDir {
    std::filesystem::path path; // empty when no directory could be made

    explicit TempDir(const std::string &prefix = "zorbik")
    {
        std::string name = "/tmp/" + prefix + "_XXXXXX";
        if (mkdtemp(name.data()))
            path = name;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The path of a file in the directory.
    std::string operator/(const std::string &name) const { return (path / name).string(); }
};

} // namespace tmpdir
