/*
 * Makes a uniquely named scratch folder under the system temporary directory and removes it, with
 * everything in it, when the object is destroyed in the process that made it. Write creates any
 * missing parent folders of the named file before writing. Free helpers read a whole file, find a
 * file by name anywhere below a folder, or join the contents of a folder's regular files.
 */
#include "tests/support/TempDir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir(const char* prefix) {
    // mkdtemp replaces the trailing XXXXXX in place, which needs the string's writable buffer.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    mPath = pattern;
    mOwner = int(getpid());
}

TempDir::~TempDir() {
    // A death test's forked child ends with exit(), which destroys static scratch folders
    // too: they still belong to the parent.
    if (int(getpid()) != mOwner) return;
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(mPath, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

std::string TempDir::Read(const std::string& name) const { return ReadWholeFile(File(name)); }

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FindFileBelow(const std::string& folder, const std::string& name) {
    std::error_code error;
    // Any iteration error ends the walk quietly. The first match found is returned, in the
    // directory iterator's unsorted order.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == name) return it->path().string();
    }
    return "";
}

std::string ReadAllFilesIn(const std::string& folder) {
    std::string all;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        // Only the folder's own entries are read, not subfolders. They are joined in iteration
        // order, with no separators between them.
        if (it->is_regular_file(error)) all += ReadWholeFile(it->path().string());
    }
    return all;
}
