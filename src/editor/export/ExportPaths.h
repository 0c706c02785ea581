#pragma once
// The rules that keep an export inside its own folders. The output folder comes from a settings
// file and is emptied by every export, so it is taken only when it is a plain relative folder
// below the working folder (not the working folder itself, an ancestor of it, or the Data tree),
// and an existing one is deleted only when it holds the marker an earlier export wrote. Media
// paths come from scenes and may climb with "..": they are normalised and refused when they
// leave the Data tree.
#include <string>

// The file an export writes into its output folder; only a folder holding it is ever deleted.
constexpr const char* kExportMarkerName = ".tavik-export";

// Normalises value (separators "\", "/", "//"; "." parts dropped) into a relative folder with
// "/" separators. False, with why, for an empty value, an absolute path or drive letter, any
// ".." part, the working folder itself ("", "."), the Data tree or anything inside it (any letter
// case), or a folder that on disk (below workDir, following links) is or contains the working
// folder or the Data tree, or is not a folder.
bool CheckOutputFolder(const std::string& value, const std::string& workDir, std::string& folder, std::string& why);

// Normalises a data path ("Data\Meshes\..\Textures\a.jpg" -> "Data/Textures/a.jpg"). False when
// it is empty, absolute, climbs above its start, or does not lie below "Data/" (any letter case).
bool NormaliseMediaPath(const std::string& path, std::string& out);

// Editor and GUI media never reach a saver: a case-insensitive prefix "Data/GUI/" or
// "Data/Editor/" on the normalised path.
bool IsEditorOnlyMedia(const std::string& normalised);

// The archive member name of a normalised data path ("Data/a/b" -> "Data\a\b").
std::string MemberName(const std::string& normalised);
