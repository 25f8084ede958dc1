#include "data_names.h"

#include <filesystem>
#include <system_error>

namespace zavo_host {
namespace {

std::string base_name(const std::string &file) {
    return std::filesystem::path(file).filename().string();
}

}  // namespace

std::string directory_name(const std::string &file) {
    // "." and ".." are steps of the path, not the directory's name
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) return "";
    return absolute.lexically_normal().parent_path().filename().string();
}

ShownNames::ShownNames(const std::vector<std::string> &files) {
    std::unordered_set<std::string> seen;
    for (const std::string &file : files) {
        std::string base = base_name(file);
        if (!seen.insert(base).second) shared_.insert(std::move(base));
    }
}

std::string ShownNames::of(const std::string &file) const {
    std::string shown = base_name(file);
    if (shared_.count(shown) == 0) return shown;
    const std::string directory = directory_name(file);
    return directory.empty() ? shown : directory + "/" + shown;
}

}  // namespace zavo_host
