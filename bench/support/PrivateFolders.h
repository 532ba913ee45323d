// What the dialog benchmarks share: the lab and the settings of a run in a
// private folder, made before anything reads the environment and removed at
// the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace bench {

// The lab and the settings live in a private folder, chosen before anything
// reads the environment.
class PrivateFolders {
public:
    // name: what the folder is for, in its name ("contact" gives contact-bench-XXXXXX).
    explicit PrivateFolders(const std::string& name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-bench-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_root = pattern;
        for (const auto& [variable, folder] : { std::pair { "KELT_LAB", "lab" }, std::pair { "XDG_DATA_HOME", "data" },
                 std::pair { "XDG_CONFIG_HOME", "config" },
                 std::pair { "XDG_STATE_HOME", "state" } })
            ::setenv(variable, (m_root / folder).c_str(), 1);
    }
    ~PrivateFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    std::filesystem::path m_root;
};

} // namespace bench
