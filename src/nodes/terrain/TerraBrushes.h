#pragma once
// The terrain's brush table ("Data/Editor/Brushes.txt"): a count, then per brush its side N and
// N x N pairs "weight flag", row after row. The editor's size list offers 1x1, 3x3, 5x5 and 7x7
// as brushes 0..3, so a table that is missing, bad or short is completed with built-in brushes
// of those sizes.
#include <string>
#include <vector>

struct TTerraBrush {
    int Size = 1;                 // N: the brush covers N x N vertices around the picked one
    std::vector<float> Weights;   // N x N, row after row
    std::vector<int> Flags;       // 1: the vertex is painted
};

constexpr const char* kTerraBrushFile = "Data/Editor/Brushes.txt";
constexpr int kTerraBrushMaxSize = 31;
constexpr int kTerraBrushMaxCount = 64;
constexpr int kTerraBuiltInBrushes = 4;

// The built-in brush of side 2k + 1: weight falling from 1 at the centre, every vertex painted.
TTerraBrush BuiltInTerraBrush(int k);

// Parses the table. Every brush read in full is kept; the first bad entry stops the parse
// (logged with its position). Fewer than four brushes are completed with the built-in ones at
// the missing places.
std::vector<TTerraBrush> ParseTerraBrushes(const std::string& text, const char* sourceName);
