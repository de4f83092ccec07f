// The page's own files, built into the program (page_files.cpp is
// generated from web/ and the plotting library by embed_page_files.cmake).
// These names are the only paths the server answers with a file.
#ifndef OSTREL_LIVE_PAGE_FILES_H
#define OSTREL_LIVE_PAGE_FILES_H

#include <cstddef>
#include <string>

namespace live {

struct PageFile {
    const char* path;  // "/", "/app.js", ...
    const char* contentType;
    const unsigned char* data;
    std::size_t size;
};

// The file served at exactly `path`, or null.
const PageFile* find_page_file(const std::string& path);

}  // namespace live

#endif
