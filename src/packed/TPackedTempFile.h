#pragma once
// A short-lived file for readers that only take a path (INI-style settings, XML documents).
// The name is made unique by mkstemp in the system's temporary directory ($TMPDIR, else /tmp),
// the file is readable and writable by its owner only (0600), and it is removed when the
// object goes, so no member of the archive outlives the read that needed it.
#include <cstddef>
#include <string>

class TPackedTempFile {
public:
    TPackedTempFile() = default;
    ~TPackedTempFile() { Remove(); }
    TPackedTempFile(const TPackedTempFile&) = delete;
    TPackedTempFile& operator=(const TPackedTempFile&) = delete;

    // Writes size bytes to a new file named "<prefix>-XXXXXX" (letters, digits, "_" and "-" of
    // prefix are kept). A file made before by this object is removed first.
    bool Create(const char* prefix, const void* data, size_t size);
    // Empty when no file exists.
    const std::string& Path() const { return FilePath; }
    void Remove();

private:
    std::string FilePath;
};
