#pragma once
// The meshes, clips and graphs this project makes itself: the editor's marker meshes and the
// sample skinned figure. Everything is computed from fixed numbers, so the files come out the
// same byte for byte on every run.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// (file name, bytes) of each generated file.
using TGeneratedFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// "Sphere.EMD", "camera.EMD", "speaker.EMD", "arrow.EMD", "fonar.EMD", "Lamp.EMD".
TGeneratedFiles GenerateEditorMeshes();

// "Walker.EMD" (a jointed figure of 11 bones with two locators), its clips "Walker_Walk.ESA"
// (looping) and "Walker_Wave.ESA" (once), and the graph "Walker.eap" whose events send
// commands to the scene nodes "WalkerStep" and "WalkerLight".
TGeneratedFiles GenerateSampleModel();

// Writes the files into folder (made when missing); false with the reason on failure.
bool WriteGeneratedFiles(const TGeneratedFiles& files, const std::string& folder, std::string* error);
