/*
 * Creates a uniquely named temporary folder and deletes it afterwards, and switches the working
 * directory and back.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "k3test-XXXXXX").string();
    // On failure path_ stays empty, which tells the destructor to remove nothing.
    if (char* p = ::mkdtemp(tmpl.data())) path_ = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

WorkingDir::WorkingDir(const std::string& path) : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

WorkingDir::~WorkingDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}
